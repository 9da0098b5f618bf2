/*
 * A frameless, modal 324×210 about box made of labels stacked over a sunken panel, with a small
 * tick button that rejects the dialog. An event filter on the picture and text labels turns any
 * press on them into a click of that button. On the 8×8 name label, a double click with Shift, Alt
 * and Ctrl all held hides the texts and the normal picture and shows the hidden one. Each showing
 * centres the box over its parent and brings back the normal picture and texts.
 */
#include "shell/help/FormAbout.h"

#include <QFrame>
#include <QLabel>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "common/Startup.h"
#include "shell/help/HelpPictures.h"

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& at) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(at);
    // Translucent, so the texts drawn over the picture let it show through.
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

QIcon TickIcon() {
    QPixmap tick(20, 20);
    // A ratio of 2 makes the 20×20 pixmap 10×10 in logical pixels, matching setIconSize below. The
    // polyline's points are in those logical units.
    tick.setDevicePixelRatio(2);
    tick.fill(Qt::transparent);
    QPainter p(&tick);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(1.5, 5.5), QPointF(4, 8.5), QPointF(8.5, 1.5)}));
    return QIcon(tick);
}

}  // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAbout");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(324, 210);
    auto* back = new QFrame(this);
    back->setObjectName("BackPanel");
    back->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    back->setGeometry(0, 0, 324, 210);
    // The picture fills the panel inside its 2-pixel sunken border: 2+320+2 = 324 and 2+206+2 =
    // 210. The hidden picture takes the same rectangle.
    imageBack = MakeLabel(back, "ImageBack", QRect(2, 2, 320, 206));
    imageBack->setPixmap(QPixmap::fromImage(DrawAboutBackground()));
    imageTesla = MakeLabel(back, "ImageTesla", QRect(2, 2, 320, 206));
    imageTesla->setPixmap(QPixmap::fromImage(DrawAboutHidden()));
    imageTesla->hide();
    // A text-less hot spot. It is raised at the end so it lies above the pictures and gets the
    // presses aimed at it.
    lblName = MakeLabel(back, "LblName", QRect(29, 20, 8, 8));
    lblVersionNum = MakeLabel(back, "LblVersionNum", QRect(59, 68, 245, 12));
    lblVersionNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold("Tahoma");
    bold.setPixelSize(7);
    bold.setBold(true);
    lblVersionNum->setFont(bold);
    // Light, as the picture's own texts: black would not read on its dark blue.
    lblVersionNum->setStyleSheet("color: white");
    lblCopyright = MakeLabel(back, "LblCopyright", QRect(15, 158, 289, 13));
    lblCopyright->setText(QString::fromUtf8("© Orvik developers"));
    QFont b = lblCopyright->font();
    b.setBold(true);
    lblCopyright->setFont(b);
    lblCopyright->setStyleSheet("color: white");
    lblAuthors = MakeLabel(back, "LblAuthors", QRect(15, 172, 289, 13));
    lblAuthors->setText(QString::fromUtf8("Emulátor počítačov PMD 85"));
    lblAuthors->setStyleSheet("color: white");
    // The tick is drawn: a text glyph would not fit the small button.
    okButton = new QPushButton(back);
    okButton->setIcon(TickIcon());
    okButton->setIconSize(QSize(10, 10));
    okButton->setObjectName("OkButton");
    okButton->setGeometry(288, 181, 16, 16);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::reject);
    // The version label and the button are not filtered, so pressing them does not close the box
    // through ImageClick.
    for (QLabel* l : {imageBack, imageTesla, lblCopyright, lblAuthors, lblName}) l->installEventFilter(this);
    lblName->raise();
}

QPoint TFormAbout::CentredOver(const QRect& main, const QSize& box) {
    auto place = [](int mainStart, int mainSize, int boxSize) {
        // Example: a main window at 100 with width 800 and a box of 324 gives 100 + 238 = 338.
        if (boxSize < mainSize) return mainStart + (mainSize - boxSize) / 2;
        // Example: a main window at 10 with width 200 and a box of 324 gives 10 − 62 = −52,
        // clamped to 0.
        const int at = mainStart - (boxSize - mainSize) / 2;
        return at < 0 ? 0 : at;
    };
    return QPoint(place(main.left(), main.width(), box.width()), place(main.top(), main.height(), box.height()));
}

void TFormAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormAbout::FormShow() {
    // Without a parent the box stays where it was placed.
    if (QWidget* main = parentWidget()) move(CentredOver(main->frameGeometry(), size()));
    lblVersionNum->setText(QString::fromStdString("v" + VersionString));
    lblVersionNum->show();
    lblCopyright->show();
    lblAuthors->show();
    imageBack->show();
    imageTesla->hide();
}

void TFormAbout::ImageClick() { okButton->click(); }

void TFormAbout::LblNameClick(Qt::KeyboardModifiers shift, bool doubleClick) {
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    // A plain press also arrives here with doubleClick false and returns. Other modifiers held as
    // well do not matter, because of the mask.
    if ((shift & all) != all || !doubleClick) return;
    lblVersionNum->hide();
    lblCopyright->hide();
    lblAuthors->hide();
    imageBack->hide();
    imageTesla->show();
}

bool TFormAbout::HiddenShown() const { return imageTesla->isVisible(); }

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblName &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto* e = static_cast<QMouseEvent*>(event);
        LblNameClick(e->modifiers(), event->type() == QEvent::MouseButtonDblClick);
        // Swallowing the name label's press keeps it from also closing the box.
        return true;
    }
    if (watched != lblName && event->type() == QEvent::MouseButtonPress) {
        ImageClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
