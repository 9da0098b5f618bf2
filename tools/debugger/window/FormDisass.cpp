/*
 * Builds and runs the window that turns a list of memory areas into a disassembly listing file.
 * Each area is parsed from the From, To and Offset fields and the "As" type, placed into areas by
 * dbg::InsertArea, and shown as one tree row per area in the same order. The list can be saved to
 * and loaded from an area-list file. "Vykonaj" posts a job that builds the listing text from
 * machine memory, then writes the file and reports in the completion callback. The decimal mode
 * sets both the field input masks and the radix of every number shown.
 */
#include "tools/debugger/window/FormDisass.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <fstream>
#include <memory>
#include <sstream>

#include "common/Files.h"
#include "common/Lang.h"
#include "common/LastFolders.h"
#include "common/TextUtils.h"
#include "machine/owner/MachineView.h"
#include "tools/debugger/window/DbgWindowUtils.h"

namespace {
// The language-file section that supplies all of this window's texts.
const char* const kSection = "FormDisass";
// Looks the key up in kSection, with fallback used when the language gives no text.
QString T(const char* key, const char* fallback) { return dbgwin::Text(kSection, key, fallback); }
}  // namespace

// Builds the form in grid rows: the three number fields, the type and label option, the list
// buttons, the area list, then the output options and the run button.
TFormDisass::TFormDisass(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("FormDisass");
    setWindowTitle(QString::fromUtf8("Disassembling do súboru"));
    auto* grid = new QGridLayout(this);
    auto edit = [this](const char* name, const char* hint) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setToolTip(QString::fromUtf8(hint));
        return e;
    };
    meFrom = edit("MeFrom", "Aktuálna začiatočná adresa");
    meTo = edit("MeTo", "Aktuálna koncová adresa");
    meOffset = edit("MeOffset", "Posun proti originálnemu umiestneniu");
    const char* const labels[3][2] = {{"LblFrom", "Od:"}, {"LblTo", "Do:"}, {"LblOffset", "Posun:"}};
    QLineEdit* edits[3] = {meFrom, meTo, meOffset};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QString::fromUtf8(labels[i][1]), this);
        l->setObjectName(labels[i][0]);
        grid->addWidget(l, 0, 2 * i);
        grid->addWidget(edits[i], 0, 2 * i + 1);
    }
    auto* lblAs = new QLabel(QString::fromUtf8("Ako:"), this);
    lblAs->setObjectName("LblAs");
    cbAs = new QComboBox(this);
    cbAs->setObjectName("CbAs");
    cbAs->setToolTip(QString::fromUtf8("Spôsob disassemblingu"));
    // Item 0 starts empty and gets its text from the language file in showEvent; the indexes are
    // the area types TypeName and AreaFromFields take.
    cbAs->addItems({"", "DB n8", "DB 'text'", "DW n16", "DS n16"});
    grid->addWidget(lblAs, 1, 0);
    grid->addWidget(cbAs, 1, 1, 1, 2);
    checkDwLabel = new QCheckBox(QString::fromUtf8("Hodnoty ako návestia"), this);
    checkDwLabel->setObjectName("CheckDwLabel");
    checkDwLabel->setEnabled(false);
    grid->addWidget(checkDwLabel, 1, 3, 1, 3);
    // The "values as labels" option applies only to type 3, the DW entry, so it is enabled only
    // while that entry is chosen.
    connect(cbAs, &QComboBox::currentIndexChanged, this, [this](int i) { checkDwLabel->setEnabled(i == 3); });
    auto button = [this](const char* name, const char* text, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(name);
        if (hint) b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    QPushButton* add = button("BtnAdd", "Pridať", "Zaradí novú položku podľa začiatočnej adresy");
    QPushButton* del = button("BtnDel", "Zmazať", "Zmaže vybrané položky");
    QPushButton* save = button("BtnSave", "Uložiť zoznam", "Uloží zoznam do súboru");
    QPushButton* load = button("BtnLoad", "Otvoriť zoznam", "Otvoriť zoznam zo súboru");
    grid->addWidget(add, 2, 0, 1, 2);
    grid->addWidget(del, 2, 2, 1, 2);
    grid->addWidget(save, 2, 4);
    grid->addWidget(load, 2, 5);
    lvList = new QTreeWidget(this);
    lvList->setObjectName("LvList");
    lvList->setRootIsDecorated(false);
    lvList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvList->setHeaderLabels({"Od", "Do", "Posun", "Ako", QString::fromUtf8("DW návestia")});
    grid->addWidget(lvList, 3, 0, 1, 6);
    rbAddrs = new QRadioButton("adresy", this);
    rbAddrs->setObjectName("RbAddrs");
    rbLabels = new QRadioButton(QString::fromUtf8("návestia"), this);
    rbLabels->setObjectName("RbLabels");
    // Labels are the initial output mode, so the hex dump option starts disabled and is enabled
    // only while the addresses button is checked.
    rbLabels->setChecked(true);
    checkHexDump = new QCheckBox(QString::fromUtf8("Pridať Hex Dump"), this);
    checkHexDump->setObjectName("CheckHexDump");
    checkHexDump->setEnabled(false);
    connect(rbAddrs, &QRadioButton::toggled, checkHexDump, &QCheckBox::setEnabled);
    QPushButton* go = button("BtnDisass", "Vykonaj", nullptr);
    grid->addWidget(rbAddrs, 4, 0, 1, 2);
    grid->addWidget(rbLabels, 4, 2, 1, 2);
    grid->addWidget(checkHexDump, 5, 0, 1, 3);
    grid->addWidget(go, 5, 5);
    connect(add, &QPushButton::clicked, this, &TFormDisass::BtnAddClick);
    connect(del, &QPushButton::clicked, this, &TFormDisass::BtnDelClick);
    connect(save, &QPushButton::clicked, this, &TFormDisass::BtnSaveClick);
    connect(load, &QPushButton::clicked, this, &TFormDisass::BtnLoadClick);
    connect(go, &QPushButton::clicked, this, &TFormDisass::BtnDisassClick);
    // Sets the input masks and zeroes the fields; the window is not visible yet, so no list
    // refresh happens here.
    SetDecimalMode(false);
}

// Switches the radix for typing and display, and always resets all three fields to zero.
void TFormDisass::SetDecimalMode(bool dec) {
    decimal = dec;
    // Typed over in place: five digits, or "#" and four upper-case hex digits.
    for (QLineEdit* e : {meFrom, meTo, meOffset}) {
        // In decimal the mask takes five digits; in hex a fixed "#" followed by four hex digits,
        // upper-cased as typed. The blank after ';' is the mask's fill character.
        e->setInputMask(decimal ? "99999; " : ">\\#HHHH; ");
        e->setText(decimal ? "00000" : "#0000");
    }
    if (isVisible()) RefreshList();
}

// Formats an area value in hex or decimal to match the fields.
QString TFormDisass::Number(int32_t v) const {
    return QString::fromStdString(FormatNumber(static_cast<unsigned>(v), true, true, !decimal, false, true));
}

// Type 0 takes its name from the language file, "Code" if absent; other types use the combo's own
// item text.
QString TFormDisass::TypeName(int type) const {
    if (type == 0) return T("text.CbAs.type1", "Code");
    return cbAs->itemText(type);
}

// Item 0's text is refreshed from the language each time the window is shown, keeping any text it
// already has when the language gives none.
void TFormDisass::showEvent(QShowEvent* event) {
    const QString code = QString::fromStdString(LangText(kSection, "text.CbAs.type1"));
    if (!code.isEmpty()) cbAs->setItemText(0, code);
    else if (cbAs->itemText(0).isEmpty()) cbAs->setItemText(0, "Code");
    // The list is rebuilt on show only when it has no rows yet.
    if (lvList->topLevelItemCount() == 0) RefreshList();
    QWidget::showEvent(event);
}

// Rows are rebuilt in areas order; BtnDelClick depends on row i being areas[i].
void TFormDisass::RefreshList() {
    lvList->clear();
    for (const dbg::DisassArea& a : areas) {
        auto* item = new QTreeWidgetItem(lvList);
        item->setText(0, Number(a.from));
        item->setText(1, Number(a.to));
        item->setText(2, Number(a.offset));
        item->setText(3, TypeName(a.type));
        // Only word areas fill the "DW labels" column; other rows leave it empty.
        if (a.type == dbg::AreaWords)
            item->setText(4, a.valuesAsLabels ? T("text.LvList.Yes", "Yes") : T("text.LvList.No", "No"));
    }
}

// Adds the area described by the fields; an invalid one gives a warning and leaves fields and list
// as they were.
void TFormDisass::BtnAddClick() {
    dbg::DisassArea a;
    if (!dbg::AreaFromFields(meFrom->text().toStdString(), meTo->text().toStdString(), meOffset->text().toStdString(),
                             !decimal, cbAs->currentIndex(), checkDwLabel->isChecked(), a)) {
        prompts->Warning(QApplication::activeWindow(), T("err.AddItem.Title", "Add"),
                         T("err.AddItem.Message", "The area is not valid."));
        return;
    }
    dbg::InsertArea(areas, a);
    RefreshList();
    // After an add, From and To both move to the address after the new area, masked to 16 bits,
    // ready for the next entry.
    const QString next = Number(dbg::NextFreeAddress(a) & 0xFFFF);
    meFrom->setText(next);
    meTo->setText(next);
}

// Deletes the selected rows by keeping every area whose row is not selected.
void TFormDisass::BtnDelClick() {
    std::vector<dbg::DisassArea> kept;
    // The loop stops at the shorter of rows and areas, so a list out of step with the vector never
    // reads past either.
    for (int i = 0; i < lvList->topLevelItemCount() && i < static_cast<int>(areas.size()); ++i)
        if (!lvList->topLevelItem(i)->isSelected()) kept.push_back(areas[static_cast<size_t>(i)]);
    areas = kept;
    RefreshList();
}

namespace {
// In the kind's last folder, which the chosen file's becomes.
bool AskSave(Prompts& prompts, FileKind kind, std::string& path) {
    // The dialog opens at the last folder used for this kind; the chosen path is written back
    // through path.
    path = StartFolder(kind);
    if (!prompts.SaveFile(LangText(kSection, "text.SaveDlg.Title"), LangText(kSection, "text.SaveDlg.Filter"), "",
                          true, path))
        return false;
    NoteFile(kind, path);
    return true;
}
}  // namespace

// Writes a listing of every area to a file the user picks.
void TFormDisass::BtnDisassClick() {
    if (areas.empty()) {
        prompts->Warning(QApplication::activeWindow(), T("err.Disass1.Title", "Disassembly"),
                         T("err.Disass1.Message", "The list is empty."));
        return;
    }
    // With no built machine it returns without a message; an empty list is reported first.
    if (!view || !view->Built()) return;
    std::string path;
    if (!AskSave(*prompts, FileKind::Listing, path)) return;
    dbg::ListingOptions o;
    o.labels = rbLabels->isChecked();
    // The hex dump is only added in address mode, whatever the check box says.
    o.hexDump = !o.labels && checkHexDump->isChecked();
    o.decimal = decimal;
    o.notation = notation;
    setCursor(Qt::WaitCursor);
    // The listing is made from the memory on the emulation thread, the file written here.
    auto text = std::make_shared<std::string>();
    view->PostChange([text, list = areas, o](MachineAccess& machine) { *text = dbg::ListingWriter(machine.memory, o).Write(list); },
                     [this, text, path] {
                         unsetCursor();
                         if (!ReplaceFileContents(path, *text)) {
                             prompts->Warning(QApplication::activeWindow(), T("err.Disass2.Title", "Disassembly"),
                                              T("err.Disass2.Message", "The file could not be written."));
                             return;
                         }
                         prompts->Information(QApplication::activeWindow(), T("err.Disass3.Title", "Disassembly"),
                                              T("err.Disass3.Message", "The listing is written."));
                     });
}

// Saves the area list as text, with the same empty-list check as the listing.
void TFormDisass::BtnSaveClick() {
    if (areas.empty()) {
        prompts->Warning(QApplication::activeWindow(), T("err.Disass1.Title", "Disassembly"),
                         T("err.Disass1.Message", "The list is empty."));
        return;
    }
    std::string path;
    if (!AskSave(*prompts, FileKind::AreaList, path)) return;
    if (!ReplaceFileContents(path, dbg::AreaListText(areas)))
        prompts->Warning(QApplication::activeWindow(), T("err.Disass2.Title", "Disassembly"),
                         T("err.Disass2.Message", "The file could not be written."));
}

void TFormDisass::BtnLoadClick() {
    std::string path = StartFolder(FileKind::AreaList);
    if (!prompts->OpenFile(LangText(kSection, "text.OpenDlg.Title"), LangText(kSection, "text.OpenDlg.Filter"), "",
                           path))
        return;
    // The folder is recorded as soon as a file is chosen, even if reading it then fails.
    NoteFile(FileKind::AreaList, path);
    std::string text;
    if (!ReadWholeFile(path, text)) {
        prompts->Warning(QApplication::activeWindow(), T("err.OpenList1.Title", "Open list"),
                         T("err.OpenList1.Message", "The file cannot be opened."));
        return;
    }
    // ParseAreaList returns how many entries it could not use; the list is redrawn either way and
    // a nonzero count is reported in the warning.
    const int bad = dbg::ParseAreaList(text, areas);
    RefreshList();
    if (bad)
        prompts->Warning(QApplication::activeWindow(), T("err.OpenList2.Title", "Open list"),
                         QString::fromStdString(LangTextArg(kSection, "err.OpenList2.Message", std::to_string(bad))));
}
