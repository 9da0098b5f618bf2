#pragma once
// Small builders and bindings shared by the settings pages.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QString>
#include <QToolButton>

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "shell/settings/logic/Media.h"
#include "shell/settings/logic/SettingsValue.h"
#include "ui/ControlPictures.h"
#include "ui/LangWindows.h"

namespace setpage {

inline const char* const kSection = "FormSettings";

inline QString U(const char* text) { return QString::fromUtf8(text); }
inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// A colour's sample: a framed square of it.
QPixmap Swatch(const QColor& color, int w, int h);
QColor TableColor(int n);
QString Text(const char* key);

QLabel* Label(QWidget* parent, const char* name, const char* text);
QCheckBox* Check(QWidget* parent, const char* name, const char* text, const char* hint = nullptr);
QRadioButton* Radio(QWidget* parent, const char* name, const char* text, const char* hint = nullptr);
QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items);
QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint, ControlPictures::Command picture);
// A read-only path edit. userSet: the path shown was put there in this dialog
// and is not yet written to the configuration.
class PathLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    bool userSet = false;
    // The path of the value the page loaded; OK keeps it while the edit
    // shows the placeholder the user did not put there.
    std::string stored;
    // Shown while the path is a kept one whose file is not used (SetKeptPath).
    QAction* keptSign = nullptr;
    QString keptReason;
    // What the box shows of its text: the whole path where it fits, else its
    // start and its end with an ellipsis between them (the hint holds it whole).
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room for the text, inside the frame and beside the sign.
    QRect TextRoom() const;
};
PathLineEdit* PathLine(QWidget* parent, const char* name);
QGroupBox* Group(QWidget* parent, const char* name, const char* title);
// A label whose text the program sets.
QLabel* DynamicLabel(QWidget* parent, const char* name, const char* text);

bool SameNoCase(const std::string& a, const std::string& b);

// Path edits: the text shown and whether the user put it there.
void SetPath(PathLineEdit* edit, const std::string& shown, bool userSet);
// A loader's path: the value's path and what the edit shows for it.
void LoadPath(PathLineEdit* edit, const std::string& stored, const std::string& shown, bool userSet = false);
// A stored path whose file is not used (use.kept): shown as it is stored, with a
// warning sign and why as its hint; it stays stored until the user changes it.
void SetKeptPath(PathLineEdit* edit, const std::string& stored, const FileUse& use);
// Why a kept path's file is not used, for the user.
QString KeptReason(const FileUse& use);
PathEdit ReadPath(const PathLineEdit* edit);
// The path OK stores for the edit.
std::string WrittenPath(const PathLineEdit* edit);

// The names of the value's ROM packages.
std::vector<std::string> PackageNames(const RomPackagesSettings& packages);
// Fills combo with the package names and picks wanted.
void FillPackageCombo(QComboBox* combo, const std::vector<std::string>& names, const std::string& wanted);

// A control of a page bound to a field of the settings value. A page's one
// table of these drives its Load and Read, and the tests walk it: a check
// box shows a bool, a combo box an index (or, where its items carry numbers,
// the number of its item; -1 none), a slider a number, radio buttons (several
// names) the index of the one checked (-1 none).
struct Bound {
    std::vector<const char*> controls;
    // What the control shows for a value, and what OK makes of it in one (a
    // field OK reads only in some values leaves the others as they are).
    std::function<int(const SettingsValue&)> get;
    std::function<void(SettingsValue&, int)> set;
    // Shows a value where that takes more than setting the control (a
    // device's box that claims its connector); none: the control is set.
    std::function<void(int)> show = nullptr;
    // The field shown depends on other bound controls of the page (the
    // chosen model's fields, the colours of the chosen palette): ShowTable
    // leaves it, and the page shows it by ShowFollowers whenever those
    // change, loading included.
    bool follows = false;
    // False: the control only shows its field and OK does not read it (the
    // page stores it at once, or nothing uses it yet).
    bool read = true;
};
using BoundTable = std::vector<Bound>;

// A bool field: field(v) gives the field of v.
template <class F>
Bound Flag(const char* control, F field, std::function<void(int)> show = nullptr) {
    return {{control}, [field](const SettingsValue& v) { return int(field(v)); },
            [field](SettingsValue& v, int x) { field(v) = x != 0; }, std::move(show)};
}
// An enum or int field shown as an index; a control showing none (-1) leaves it.
template <class F>
Bound Choice(std::vector<const char*> controls, F field, std::function<void(int)> show = nullptr) {
    return {std::move(controls), [field](const SettingsValue& v) { return int(field(v)); },
            [field](SettingsValue& v, int x) {
                using T = std::remove_cvref_t<decltype(field(v))>;
                if (x >= 0) field(v) = T(x);
            },
            std::move(show)};
}
// The bound, shown from the others (follows).
inline Bound Following(Bound b) {
    b.follows = true;
    return b;
}
// The bound, shown but not read by OK.
inline Bound ShownOnly(Bound b) {
    b.read = false;
    return b;
}
// A combo box listing names, bound to a text field through them: it shows
// the entry find gives for the field's text (-1 none), and an entry read
// gives its name, none the empty text. names: the page's list the combo shows.
template <class F, class Find>
Bound NameChoice(const char* control, const std::vector<std::string>& names, F field, Find find) {
    return {{control}, [&names, field, find](const SettingsValue& v) { return find(names, field(v)); },
            [&names, field](SettingsValue& v, int x) {
                field(v) = x >= 0 && size_t(x) < names.size() ? names[size_t(x)] : std::string();
            }};
}

// What the bound control shows, and showing a value in it.
int ControlValue(const QWidget& page, const Bound& b);
void SetControlValue(const QWidget& page, const Bound& b, int value);
// The page's Load and Read of its table.
void ShowTable(const QWidget& page, const BoundTable& table, const SettingsValue& v);
void ReadTable(const QWidget& page, const BoundTable& table, SettingsValue& v);
// Shows the bound controls that follow others, from the value the page
// loaded with the fields of the others as their controls show them now.
void ShowFollowers(const QWidget& page, const BoundTable& table, const SettingsValue& loaded);

}  // namespace setpage
