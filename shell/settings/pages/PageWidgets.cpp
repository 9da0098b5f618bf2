/*
 * Helpers shared by the settings pages. Factory functions create named widgets whose texts pass
 * through U, and a read-only path edit elides long paths in the middle. Further functions keep an
 * edit's shown text, stored value, user-set flag and kept-path sign consistent. A Bound names one
 * or more controls by object name: ShowTable and ReadTable move values between a SettingsValue and
 * those controls through get and set, ControlValue and SetControlValue translate per widget type,
 * and ShowFollowers refreshes dependent bounds from the controls' current state.
 */
#include "shell/settings/pages/PageWidgets.h"

#include <QAbstractSlider>
#include <QAction>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

#include "common/Lang.h"
#include "common/Paths.h"
#include "shell/settings/logic/RomPackages.h"

namespace setpage {

QPixmap Swatch(const QColor& color, int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.setBrush(color);
    // The rectangle ends at w - 1 and h - 1 so its right and bottom borders fall inside the
    // pixmap.
    g.drawRect(0, 0, w - 1, h - 1);
    return p;
}

QColor TableColor(int n) {
    static const int rgb[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                   {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // Any index outside 0 to 15 uses the last entry, so -1 and 16 both give 255, 255, 255.
    n = (n >= 0 && n < 16) ? n : 15;
    return QColor(rgb[n][0], rgb[n][1], rgb[n][2]);
}

QString Text(const char* key) { return Q(LangText(kSection, key)); }

QLabel* Label(QWidget* parent, const char* name, const char* text) {
    return Named(new QLabel(U(text), parent), name);
}
QCheckBox* Check(QWidget* parent, const char* name, const char* text, const char* hint) {
    auto* c = Named(new QCheckBox(U(text), parent), name);
    if (hint) c->setToolTip(U(hint));
    return c;
}
QRadioButton* Radio(QWidget* parent, const char* name, const char* text, const char* hint) {
    auto* r = Named(new QRadioButton(U(text), parent), name);
    if (hint) r->setToolTip(U(hint));
    return r;
}
QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* c = Named(new QComboBox(parent), name);
    for (const char* i : items) c->addItem(U(i));
    return c;
}
QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint, ControlPictures::Command picture) {
    auto* b = Named(new QToolButton(parent), name);
    b->setToolTip(U(hint));
    b->setText(QString());
    b->setIcon(ControlPictures::CommandIcon(picture));
    b->setAutoRaise(true);
    return b;
}
QRect PathLineEdit::TextRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    // The sign's button sits at the right end.
    for (const QWidget* side : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (side->isVisible() && side->x() > room.center().x()) room.setRight(std::min(room.right(), side->x() - 1));
    constexpr int kMargin = 2;  // the edit's own space before and after its text
    return room.adjusted(kMargin, 0, -kMargin, 0);
}

QString PathLineEdit::ShownText() const {
    const QString whole = text();
    const int room = TextRoom().width();
    // Eliding only when the full text is wider than the room leaves short paths untouched.
    if (fontMetrics().horizontalAdvance(whole) <= room) return whole;
    return fontMetrics().elidedText(whole, Qt::ElideMiddle, room);
}

void PathLineEdit::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    // Whole, or while the user selects in it: as any edit.
    if (shown == text() || hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Otherwise paints the frame itself and draws the elided text, in the disabled text colour
    // when the edit is disabled.
    QStyleOptionFrame option;
    initStyleOption(&option);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(TextRoom(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

PathLineEdit* PathLine(QWidget* parent, const char* name) {
    // Starts showing kNoFile and is read-only, so its text changes only through SetPath and the
    // functions that call it.
    auto* e = Named(new PathLineEdit(QString::fromLatin1(kNoFile), parent), name);
    e->setReadOnly(true);
    e->setProperty("dynamicText", true);
    return e;
}
QGroupBox* Group(QWidget* parent, const char* name, const char* title) {
    return Named(new QGroupBox(U(title), parent), name);
}
QLabel* DynamicLabel(QWidget* parent, const char* name, const char* text) {
    QLabel* l = Label(parent, name, text);
    l->setProperty("dynamicText", true);
    return l;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    // Both strings are decoded from UTF-8 and compared by Qt without regard to case, so A.P32 and
    // a.p32 match.
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

void SetPath(PathLineEdit* edit, const std::string& shown, bool userSet) {
    // Empty text and kNoFile are treated alike: both show kNoFile and clear the tooltip.
    const bool none = shown.empty() || shown == kNoFile;
    edit->setText(Q(none ? std::string(kNoFile) : shown));
    edit->userSet = userSet;
    // The whole path, also where the box shows only its ends.
    edit->setToolTip(none ? QString() : Q(DisplayedPath(shown)));
    // Every SetPath removes a kept-path sign and its reason, so any later open, eject or exchange
    // drops the warning.
    if (edit->keptSign) {
        edit->removeAction(edit->keptSign);
        delete edit->keptSign;
        edit->keptSign = nullptr;
        edit->keptReason.clear();
    }
}

QString KeptReason(const FileUse& use) {
    if (use.wrongSize) return Text("text.KeptPath.WrongSize");
    return Q(LangFileProblem(use.problem, use.error));
}

void SetKeptPath(PathLineEdit* edit, const std::string& stored, const FileUse& use) {
    // SetPath runs first because it deletes any earlier sign; a use that is not kept ends as a
    // plain path with userSet false.
    SetPath(edit, stored, false);
    if (!use.kept) return;
    edit->keptReason = KeptReason(use);
    edit->keptSign = edit->addAction(edit->style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                     QLineEdit::TrailingPosition);
    edit->keptSign->setObjectName("KeptSign");
    edit->keptSign->setToolTip(edit->keptReason);
    // The reason is appended to the path tooltip on its own line.
    edit->setToolTip(edit->toolTip() + QLatin1Char('\n') + edit->keptReason);
}

void LoadPath(PathLineEdit* edit, const std::string& stored, const std::string& shown, bool userSet) {
    SetPath(edit, shown, userSet);
    // SetPath leaves stored untouched, so stored holds the settings' value even when the shown
    // text differs.
    edit->stored = stored;
}

std::string WrittenPath(const PathLineEdit* edit) { return ReadPath(edit).Written(edit->stored); }

PathEdit ReadPath(const PathLineEdit* edit) {
    PathEdit p;
    p.text = S(edit->text());
    // An empty text is read as kNoFile.
    if (p.text.empty()) p.text = kNoFile;
    p.userSet = edit->userSet;
    return p;
}

std::vector<std::string> PackageNames(const RomPackagesSettings& packages) {
    std::vector<std::string> names;
    for (const RomPackageSettings& p : packages.packages) names.push_back(p.name);
    return names;
}

void FillPackageCombo(QComboBox* combo, const std::vector<std::string>& names, const std::string& wanted) {
    combo->clear();
    for (const std::string& n : names) combo->addItem(Q(n));
    // Because the combo is cleared first, the selection comes only from FindPackage for wanted; an
    // editable combo with no match also gets an empty edit text.
    combo->setCurrentIndex(FindPackage(names, wanted));
    if (combo->isEditable() && combo->currentIndex() < 0) combo->setEditText(QString());
}

namespace {
// A combo box whose items carry numbers stands for them, not for its index.
bool CarriesNumbers(const QComboBox& combo) { return combo.count() > 0 && combo.itemData(0).isValid(); }

void Show(const QWidget& page, const Bound& b, const SettingsValue& v) {
    // A custom show callback takes precedence over setting the control by its type.
    if (b.show)
        b.show(b.get(v));
    else
        SetControlValue(page, b, b.get(v));
}
}  // namespace

int ControlValue(const QWidget& page, const Bound& b) {
    // Several controls form a radio group: the value is the index of the first checked one, or -1
    // when none is checked.
    if (b.controls.size() > 1) {
        for (size_t i = 0; i < b.controls.size(); ++i)
            if (auto* r = page.findChild<QAbstractButton*>(b.controls[i]); r && r->isChecked()) return int(i);
        return -1;
    }
    QWidget* w = b.controls.empty() ? nullptr : page.findChild<QWidget*>(b.controls[0]);
    if (auto* box = qobject_cast<QAbstractButton*>(w)) return box->isChecked() ? 1 : 0;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A combo whose items carry data returns the current item's number: with items holding 10
        // and 20 and the second selected, the result is 20; with no selection it is -1.
        if (CarriesNumbers(*combo)) return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
        return combo->currentIndex();
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(w)) return slider->value();
    // Controls that are missing or of an unhandled type read as -1.
    return -1;
}

void SetControlValue(const QWidget& page, const Bound& b, int value) {
    if (b.controls.size() > 1) {
        // A value outside the group's range leaves the radios unchanged.
        if (value >= 0 && size_t(value) < b.controls.size())
            if (auto* r = page.findChild<QAbstractButton*>(b.controls[size_t(value)])) r->setChecked(true);
        return;
    }
    QWidget* w = b.controls.empty() ? nullptr : page.findChild<QWidget*>(b.controls[0]);
    if (auto* box = qobject_cast<QAbstractButton*>(w)) box->setChecked(value != 0);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(CarriesNumbers(*combo) ? combo->findData(value) : value);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) slider->setValue(value);
}

void ShowTable(const QWidget& page, const BoundTable& table, const SettingsValue& v) {
    // Follower bounds are skipped here and shown by ShowFollowers.
    for (const Bound& b : table)
        if (!b.follows) Show(page, b, v);
}

void ReadTable(const QWidget& page, const BoundTable& table, SettingsValue& v) {
    // Only bounds with read set are written back.
    for (const Bound& b : table)
        if (b.read) b.set(v, ControlValue(page, b));
}

void ShowFollowers(const QWidget& page, const BoundTable& table, const SettingsValue& loaded) {
    // Non-follower fields in a copy of loaded are overwritten with the controls' current values,
    // so followers are shown for the unsaved edits rather than for the loaded value.
    SettingsValue now = loaded;
    for (const Bound& b : table)
        if (!b.follows) b.set(now, ControlValue(page, b));
    for (const Bound& b : table)
        if (b.follows) Show(page, b, now);
}

}  // namespace setpage
