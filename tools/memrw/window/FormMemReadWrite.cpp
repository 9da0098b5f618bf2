/*
 * Runs the modal dialog that copies a range of the machine's memory to a file, or a file into
 * memory, with Setup choosing the direction before each showing. Each showing runs FormShow, which
 * reads the saved configuration the first time and then redraws the fields from values in the
 * chosen radix. The fields are only text for values: CheckHexClick and ShowLength write them out,
 * and ReadValues parses them back. OK either reads the file here and posts the memory write, or
 * posts the memory read and writes the file in its completion, and closes the dialog only after
 * that; the destructor stores the settings if the dialog was ever shown.
 */
#include "tools/memrw/window/FormMemReadWrite.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <vector>

#include "common/Config.h"
#include "common/Lang.h"
#include "common/LastFolders.h"
#include "common/Paths.h"
#include "common/RecentFiles.h"
#include "common/TextUtils.h"
#include "machine/owner/MachineView.h"
#include "ui/ControlPictures.h"
#include "ui/WindowPlacement.h"

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    return l;
}

// Five characters fit the longest mask, which is a '#' and four hex digits or five decimal digits.
QLineEdit* MakeField(QWidget* parent, const char* name, const char* hint) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setToolTip(QString::fromUtf8(hint));
    e->setMaxLength(5);
    return e;
}

}  // namespace

TFormMemReadWrite::TFormMemReadWrite(QWidget* parent) : QDialog(parent) {
    setObjectName("FormMemReadWrite");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel(this, "LblFile", "Súbor:"), 0, 0);
    editFile = new QLineEdit(this);
    editFile->setObjectName("EditFile");
    // Read-only, so the path changes only through the file dialog, PresetFile or FormShow, and
    // each of them keeps it equal to the direction's stored file.
    editFile->setReadOnly(true);
    editFile->setStyleSheet("color: grey");
    sbSelectFile = new QToolButton(this);
    sbSelectFile->setObjectName("SbSelectFile");
    sbSelectFile->setIcon(ControlPictures::CommandIcon(ControlPictures::Command::Open));
    sbSelectFile->setAutoRaise(true);
    sbSelectFile->setToolTip(QString::fromUtf8("Výber súboru..."));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(editFile);
    fileRow->addWidget(sbSelectFile);
    grid->addLayout(fileRow, 0, 1, 1, 3);

    grid->addWidget(MakeLabel(this, "LblStart", "Štart:"), 1, 0);
    meStart = MakeField(this, "MeStart", "Začiatočná adresa");
    grid->addWidget(meStart, 1, 1);
    grid->addWidget(MakeLabel(this, "LblLength", "Dĺžka:"), 2, 0);
    meLength = MakeField(this, "MeLength", "Dĺžka bloku");
    grid->addWidget(meLength, 2, 1);
    lblPage = MakeLabel(this, "LblPage", "Mapovanie:");
    grid->addWidget(lblPage, 3, 0);
    mePage = MakeField(this, "MePage", "Port mapovania pamäti");
    grid->addWidget(mePage, 3, 1);

    lblReadFrom = MakeLabel(this, "LblReadFrom", "Čítať z:");
    grid->addWidget(lblReadFrom, 1, 2);
    cbReadFrom = new QComboBox(this);
    cbReadFrom->setObjectName("CbReadFrom");
    // Index 0 is RAM and 1 is ROM; OK and the destructor both depend on this order.
    cbReadFrom->addItems({"RAM", "ROM"});
    cbReadFrom->setToolTip(QString::fromUtf8("Pri modeloch, kde sa pamäť stránkuje, určuje zdrojovú stránku"));
    grid->addWidget(cbReadFrom, 1, 3);
    checkHex = new QCheckBox(QString::fromUtf8("Hexa hodnoty"), this);
    checkHex->setObjectName("CheckHex");
    checkHex->setChecked(true);
    grid->addWidget(checkHex, 2, 2, 1, 2);
    checkRemap = new QCheckBox(QString::fromUtf8("Preadresovať pamäť 0Cxxxh"), this);
    checkRemap->setObjectName("CheckRemap");
    checkRemap->setToolTip(QString::fromUtf8(
        "Pamäť vedľa VideoRAM sa preadresuje\ndo súvislej oblasti 0C000h - 0CFFFh"));
    grid->addWidget(checkRemap, 3, 2, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("BtnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QString::fromUtf8("Zrušiť"), this);
    btnCancel->setObjectName("BtnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 4, 0, 1, 4);

    connect(sbSelectFile, &QToolButton::clicked, this, &TFormMemReadWrite::SbSelectFileClick);
    // A click comes from the user, so the fields are parsed in the radix they were typed in before
    // they are redrawn in the new one.
    connect(checkHex, &QCheckBox::clicked, this, [this] { CheckHexClick(true); });
    connect(btnOK, &QPushButton::clicked, this, &TFormMemReadWrite::BtnOKClick);
    // Cancel rejects, and done lets a reject through without checking the fields.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormMemReadWrite::~TFormMemReadWrite() {
    // A dialog that was never shown has not read the configuration, and writing its defaults would
    // replace the stored settings, so nothing is written.
    if (firstShow) return;
    pugi::xml_node s = ConfigSectionForWrite("MemReadWrite");
    // The load file goes in the section's own text and the save file in a SaveFile child, as
    // FormShow reads them; the page is not stored and FormShow sets it to 0 on the first showing.
    WriteElementText(s, MakeRelativePath(loadFile));
    WriteElementText(ChildForWrite(s, "SaveFile"), MakeRelativePath(saveFile));
    WriteAttrInt(s, "x", x());
    WriteAttrInt(s, "y", y());
    WriteAttrInt(s, "start", values.start);
    WriteAttrInt(s, "length", values.length);
    WriteAttrString(s, "source", cbReadFrom->currentIndex() == 0 ? "ram" : "rom");
    WriteAttrString(s, "radix", checkHex->isChecked() ? "hex" : "dec");
    WriteAttrBool(s, "remapping", checkRemap->isChecked() ? 1 : 0);
}

QString TFormMemReadWrite::Text(const char* key) const {
    return QString::fromStdString(LangText("FormMemReadWrite", key));
}

void TFormMemReadWrite::Setup(MachineView* newView, bool newSave) {
    view = newView;
    // Without a view the model is 0, and OK does nothing because it needs a built view.
    model = view ? view->Model() : 0;
    save = newSave;
    fileChosenInDialog = false;
}

void TFormMemReadWrite::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormMemReadWrite::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    place.Closed(this);
}

void TFormMemReadWrite::FormShow() {
    // Over the main window where it is now.
    place.Open(this, ConfigSection("MemReadWrite"));
    // Only the first showing reads the configuration, so values typed or preset later are kept
    // when the dialog is shown again.
    if (firstShow) {
        pugi::xml_node s = ConfigSection("MemReadWrite");
        loadFile = ReadElementText(s);
        saveFile = ReadElementText(FindChildElement(s, "SaveFile"));
        values.start = ReadAttrInt(s, "start", 0);
        values.length = ReadAttrInt(s, "length", 4096);
        // Any source value other than "ram" selects ROM, and any radix other than "hex" selects
        // decimal.
        cbReadFrom->setCurrentIndex(AttrEquals(s, "source", "ram") ? 0 : 1);
        checkHex->setChecked(AttrEquals(s, "radix", "hex"));
        checkRemap->setChecked(ReadAttrBool(s, "remapping", false));
        values.page = 0;
        firstShow = false;
    }
    setWindowTitle(Text(save ? "text.SaveMemToFile.Caption" : "text.LoadFileToMem.Caption"));
    // Each direction starts at its own last file: a file just loaded is
    // never the one a save would overwrite.
    editFile->setText(QString::fromStdString(save ? saveFile : loadFile));
    // False, because the fields may hold stale text from a previous showing, so they are redrawn
    // from values instead of parsed.
    CheckHexClick(false);
    // Without a built machine every optional control is hidden, and ReadValues then also ignores
    // the page field.
    const MemRwVisibility v = view && view->Built() ? MemRwControls(model, view->Paging(), save) : MemRwVisibility{};
    lblReadFrom->setVisible(v.readFrom);
    cbReadFrom->setVisible(v.readFrom);
    checkRemap->setVisible(v.remap);
    lblPage->setVisible(v.page);
    mePage->setVisible(v.page);
}

void TFormMemReadWrite::CheckHexClick(bool byUser) {
    // The fields still hold text in the old radix hexShown, so they are parsed with it, and an
    // invalid field silently takes its fallback.
    if (byUser) ReadValues(hexShown, false);
    hexShown = checkHex->isChecked();
    // The mask is switched before setText so that the text in the new radix fits it: in hex a
    // literal '#' and upper-cased characters, in decimal digits only.
    meStart->setInputMask(hexShown ? ">\\#nnnn;0" : "00000;0");
    meLength->setInputMask(hexShown ? ">\\#nnnn;0" : "00000;0");
    mePage->setInputMask(hexShown ? ">\\#nn;0" : "000;0");
    // Example: a start of 4096 is shown as #1000 in hex, and the page is shown with two hex
    // digits.
    meStart->setText(QString::fromStdString(FormatNumber(values.start, true, true, hexShown, false, true)));
    ShowLength();
    mePage->setText(QString::fromStdString(FormatNumber(values.page, false, true, hexShown, false, true)));
}

void TFormMemReadWrite::ShowLength() {
    // Reads the checkbox, which CheckHexClick has already matched with hexShown, so PresetFile and
    // the file dialog can call it directly.
    meLength->setText(QString::fromStdString(FormatNumber(values.length, true, true, checkHex->isChecked(), false, true)));
}

bool TFormMemReadWrite::ReadValues(bool hex, bool showMessage) {
    const bool paging = view && view->Built() && view->Paging();
    const bool valid = values.Read(meStart->displayText().toStdString(), meLength->displayText().toStdString(),
                                   mePage->displayText().toStdString(), hex, paging);
    // Either way values holds the parsed numbers with invalid fields replaced by their fallbacks,
    // and the caller decides what a false result means.
    if (!valid && showMessage) prompts->WarningKey(this, "FormMemReadWrite", "err.Values");
    return valid;
}

void TFormMemReadWrite::SbSelectFileClick() {
    // The direction's own last file, else the folder of the last memory file.
    std::string name = StoredPathAbsolute(editFile->text().toStdString());
    if (name.empty()) name = StartFolder(FileKind::MemoryFile);
    bool chosen;
    // name goes in as the starting path and comes back as the chosen one, which is why it is used
    // after the dialog.
    if (save) {
        chosen = prompts->SaveFile(LangText("FormMemReadWrite", "text.SaveDlg.Title"),
                                   LangText("FormMemReadWrite", "text.SaveDlg.Filter"), "", true, name);
    } else {
        chosen = prompts->OpenFile(LangText("FormMemReadWrite", "text.OpenDlg.Title"),
                                   LangText("FormMemReadWrite", "text.OpenDlg.Filter"), "", name);
    }
    if (!chosen) return;
    NoteFile(FileKind::MemoryFile, name);
    if (save) {
        // The save dialog has already dealt with overwriting, so OK does not ask again for this
        // file.
        fileChosenInDialog = true;
    } else {
        bool clamped = false;
        // A chosen load file resets the length to its size: a 300-byte file gives 300, and a
        // 70,000-byte file gives 65,535 with the warning.
        values.length = PresetLength(name, &clamped);
        ShowLength();
        if (clamped) prompts->WarningKey(this, "FormMemReadWrite", "err.FileTooLong");
    }
    (save ? saveFile : loadFile) = MakeRelativePath(name);
    editFile->setText(QString::fromStdString(MakeRelativePath(name)));
}

void TFormMemReadWrite::PresetFile(const std::string& path) {
    // A dialog that was never shown would read the configuration on its first showing and replace
    // the length and file set here, so it is first shown and hidden once offscreen.
    if (firstShow) {
        // Let the first showing read the configuration before the preset.
        setAttribute(Qt::WA_DontShowOnScreen, true);
        show();
        hide();
        setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    bool clamped = false;
    values.length = PresetLength(path, &clamped);
    ShowLength();
    loadFile = MakeRelativePath(path);
    editFile->setText(QString::fromStdString(loadFile));
    presetBytes = loadFile;  // the name's bytes, which the edit's text may not keep
    if (clamped) prompts->WarningKey(this, "FormMemReadWrite", "err.FileTooLong");
}

void TFormMemReadWrite::BtnOKClick() {
    // No file yet: ask for one first; cancelling keeps the window open.
    const std::string shown = editFile->text().toStdString();
    if (shown.empty() || shown == "...") {
        SbSelectFileClick();
        const std::string chosen = editFile->text().toStdString();
        // Still no file after the dialog, so return without closing and leave the fields as they
        // are.
        if (chosen.empty() || chosen == "...") return;
    }
    // The preset file by its bytes while the edit still shows it.
    const bool preset = !save && !presetBytes.empty() && editFile->text() == QString::fromStdString(presetBytes);
    // The edit holds a relative path when the file lies inside the program folder, and it is made
    // absolute before any file access.
    const std::string file = MakeAbsolutePath(preset ? presetBytes : editFile->text().toStdString());
    // With invalid fields the warning appears and the dialog stays open with Start focused.
    if (!ReadValues(checkHex->isChecked(), true)) {
        meStart->setFocus();
        return;
    }
    // Without a built machine nothing can be copied, so the dialog stays open.
    if (!view || !view->Built()) return;
    MemCopyOptions o;
    o.start = values.start;
    o.length = values.length;
    o.page = values.page;
    o.fromRam = cbReadFrom->currentIndex() == 0;
    o.remap = checkRemap->isChecked();
    if (save) {
        std::error_code ec;
        // exists with an error code does not throw; a path it cannot check counts as not existing,
        // so no question is asked.
        if (!fileChosenInDialog && std::filesystem::exists(file, ec)) {
            const QString title = Text("text.Overwrite.Title");
            const QString text = QString::fromStdString(
                LangTextArg("FormMemReadWrite", "text.Overwrite.Message", file));
            if (!prompts->QuestionDefaultNo(this, title, text)) return;
        }
        // The range is read on the emulation thread, the file written here.
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        view->PostChange([bytes, o](MachineAccess& machine) { *bytes = ReadMemoryRange(machine.memory, machine.model, o); },
                         [this, bytes, file] {
                             const MemFileResult r = WriteMemoryFile(*bytes, file);
                             // A failed write still ends the dialog; the warning is the only
                             // result, and nothing is added to the recent files.
                             if (r.result != MemFileResult::Done) {
                                 prompts->WarningKey(this, "FormMemReadWrite", "err.CreateFile");
                             } else {
                                 AddRecentFile(file);
                                 NoteFile(FileKind::MemoryFile, file);
                             }
                             Finish();
                         });
        // Return without closing: Finish runs from the completion once the posted read has run.
        return;
    }
    // The file is read here, the memory written on the emulation thread.
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    // The file is read first, so a missing or empty file fails before anything is posted, and the
    // dialog closes after the warning.
    const MemFileResult r = ReadMemoryFile(o, file, *bytes);
    if (r.result != MemFileResult::Done) {
        prompts->WarningKey(this, "FormMemReadWrite", "err.OpenFile");
        Finish();
        return;
    }
    view->PostChange([bytes, o](MachineAccess& machine) { WriteMemoryRange(machine.memory, machine.model, o, *bytes); },
                     [this, r, file] {
                         // The loaded length replaces the requested one: asking for 4096 bytes
                         // from a 1000-byte file shows 1000 afterwards.
                         values.length = r.length;
                         ShowLength();
                         if (r.clamped) prompts->WarningKey(this, "FormMemReadWrite", "err.FileTooLong");
                         AddRecentFile(file);
                         NoteFile(FileKind::MemoryFile, file);
                         Finish();
                     });
}

void TFormMemReadWrite::Finish() {
    // Cleared so that a later save asks about overwriting again even without a new Setup.
    fileChosenInDialog = false;
    accept();
}

void TFormMemReadWrite::done(int result) {
    // accept() from Finish also comes through here; if the fields no longer parse, the dialog
    // stays open with Start focused, while a reject closes it without any check.
    if (result == QDialog::Accepted && !ReadValues(checkHex->isChecked(), false)) {
        meStart->setFocus();
        return;
    }
    QDialog::done(result);
}
