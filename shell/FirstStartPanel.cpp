/*
 * Lays a panel over the screen widget while the machine owner reports the monitor ROM missing.
 * Follow, called directly or queued once through FollowLater, fills the model line and the file
 * line, emits Held and covers the screen. Once the ROM is there, it hides a shown panel and emits
 * Released. The two buttons only emit requests; the settings button follows the owner again after
 * its request returns. An event filter on the screen keeps the panel at the screen's size.
 */
#include "shell/FirstStartPanel.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>

#include <fcntl.h>

#include "common/Files.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "machine/core/ModelIndex.h"
#include "machine/owner/MachineOwner.h"
#include "shell/settings/pages/PageModel.h"

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

}  // namespace

FirstStartPanel::FirstStartPanel(MachineOwner& o, QWidget* screen) : QWidget(screen), owner(o) {
    setObjectName("FirstStartPanel");
    setAutoFillBackground(true);
    // The screen may hide the pointer (full screen, the emulated mouse); the buttons need it.
    setCursor(Qt::ArrowCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addStretch(1);
    labelMessage = new QLabel(this);
    labelMessage->setObjectName("LabelFirstStartMessage");
    labelMessage->setWordWrap(true);
    labelMessage->setAlignment(Qt::AlignCenter);
    QFont bold = labelMessage->font();
    bold.setBold(true);
    labelMessage->setFont(bold);
    column->addWidget(labelMessage);
    labelFile = new QLabel(this);
    labelFile->setObjectName("LabelFirstStartFile");
    labelFile->setWordWrap(true);
    labelFile->setAlignment(Qt::AlignCenter);
    labelFile->hide();
    column->addWidget(labelFile);
    labelHint = new QLabel(U("Vyberte priečinok s obrazmi ROM, alebo súbor monitora na stránke Model v nastaveniach."),
                           this);
    labelHint->setObjectName("LabelFirstStartHint");
    labelHint->setWordWrap(true);
    labelHint->setAlignment(Qt::AlignCenter);
    column->addWidget(labelHint);
    btnRomFolder = new QPushButton(U("Vybrať priečinok s ROM..."), this);
    btnRomFolder->setObjectName("BtnRomFolder");
    btnSettings = new QPushButton(U("Nastavenia..."), this);
    btnSettings->setObjectName("BtnFirstStartSettings");
    for (QPushButton* b : {btnRomFolder, btnSettings}) {
        // The window's keys belong to the emulated keyboard.
        b->setFocusPolicy(Qt::NoFocus);
        column->addWidget(b, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    connect(btnRomFolder, &QPushButton::clicked, this, &FirstStartPanel::ChooseRomFolder);
    connect(btnSettings, &QPushButton::clicked, this, &FirstStartPanel::OpenModelSettings);
    // The filter sees the screen's resizes from now on; the panel stays hidden until Follow shows
    // it.
    screen->installEventFilter(this);
    hide();
}

QString FirstStartPanel::MessageFor(int model) {
    // An index out of range is captioned as kModel1.
    if (!IsModelIndex(model)) model = kModel1;
    const std::string name = TPageModel::ModelCaption(model).toStdString();
    const std::string text = LangTextArg("FormMain", "text.FirstStart.Message", name);
    // An empty result means the language file has no such text: the built-in text follows.
    if (!text.empty()) return QString::fromStdString(text);
    return U("%1 nemá monitor ROM.").arg(QString::fromStdString(name));
}

QString FirstStartPanel::FileLineFor(const std::string& romFile) {
    const std::string path = StoredPathAbsolute(romFile);
    // No stored path gives no file line; Follow then hides the label.
    if (path.empty()) return {};
    int error = 0;
    const FileProblem problem = OpenFileProblem(path, O_RDONLY, &error);
    std::string why;
    // Why the file is unused: a failed open gives its own reason with its errno. A file that opens
    // with zero bytes is called empty. One that opens with bytes gets a generic read error (EIO).
    if (problem != FileProblem::None)
        why = LangFileProblem(problem, error);
    else if (GetFileSize64(path) == 0)
        why = LangText("FormMain", "text.FirstStart.Empty");
    else
        why = LangFileProblem(FileProblem::Other, EIO);  // there, and still not read
    const std::string text = LangTextArgs("FormMain", "text.FirstStart.File", DisplayedPath(path), why);
    if (!text.empty()) return QString::fromStdString(text);
    return U("Súbor %1 sa nepoužíva. %2").arg(QString::fromStdString(DisplayedPath(path)), QString::fromStdString(why));
}

void FirstStartPanel::FollowLater() {
    // Several builds in one command queue a single Follow. The flag clears when Follow starts, so
    // a later build queues again.
    if (followPending) return;
    followPending = true;
    QMetaObject::invokeMethod(this, &FirstStartPanel::Follow, Qt::QueuedConnection);
}

void FirstStartPanel::Follow() {
    followPending = false;
    // While the owner closes, the panel is left as it is.
    if (owner.IsClosing()) return;
    if (owner.MonitorRomMissing()) {
        const int model = owner.GetModel();
        labelMessage->setText(MessageFor(model));
        // The index reads Settings().model.models, so the range check guards it; out of range
        // gives no file line.
        const QString file =
            IsModelIndex(model) ? FileLineFor(owner.Settings().model.models[size_t(model)].romFile) : QString();
        labelFile->setText(file);
        labelFile->setVisible(!file.isEmpty());
        emit Held();
        // raise puts the panel above the screen's other children.
        if (parentWidget()) setGeometry(parentWidget()->rect());
        show();
        raise();
        return;
    }
    // Released comes only when a shown panel goes; with the ROM present and nothing shown, Follow
    // does nothing.
    if (isHidden()) return;
    hide();
    // The machine was held for its ROM; the change that brought it built and
    // reset the machine.
    emit Released();
}

void FirstStartPanel::ChooseRomFolder() { emit RomFolderRequested(); }

void FirstStartPanel::OpenModelSettings() {
    emit ModelSettingsRequested();
    // Connected directly, the request has run the dialog to its end, so Follow sees what it
    // changed.
    Follow();
}

bool FirstStartPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only the parent's resizes count; the event is still passed on, not eaten.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
