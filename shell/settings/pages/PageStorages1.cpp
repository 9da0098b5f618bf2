/*
 * Builds the settings page for the PMD 32 disk unit and the PMD 30, and moves those settings
 * between the page and a SettingsValue. The PMD 32 has four image drives, A to D, each with write
 * protection, plus an SD card folder. Load shows the values through the bound table and the path
 * edits, the click handlers change only widgets and the shared connector table, and Read writes
 * the widgets back. Enabling a unit claims its connector through shared.CheckConnector: K3 for the
 * PMD 32, K5 for the PMD 30. ShowKept32 runs after every change to a drive path so the warning
 * label matches the edits.
 */
#include "shell/settings/pages/PageStorages1.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QVBoxLayout>

#include <array>

#include "common/Files.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "shell/settings/pages/PageShared.h"
#include "shell/settings/logic/Media.h"
#include "machine/core/ModelCapabilities.h"

using namespace setpage;


// Grid rows: row 0 holds the enable box, rows 1 to 4 the drives A to D, rows 5 to 7 the SD card
// options, and row 8 the kept-path warning spanning all seven columns.
TPageStorages1::TPageStorages1(PageShared& with)
    : TSettingsPage(with, "TabStorages1", "Záznamové zariadenia",
                    "Nastavenie kazetopaskových a disketových jednotiek...") {
    auto* col = new QVBoxLayout(this);
    gb32 = Named(new QGroupBox(this), "Gb32");
    auto* grid = new QGridLayout(gb32);
    check32Enable = Check(gb32, "Check32Enable", "Disketová jednotka PMD 32");
    connect(check32Enable, &QCheckBox::toggled, this, [this] { Check32EnableClick(); });
    // Registers, under the box's object name, a callback that turns the box off through SwitchOff.
    shared.AddSwitchOff("Check32Enable", [this] { SwitchOff(check32Enable); });
    grid->addWidget(check32Enable, 0, 0, 1, 6);
    // The name arrays are indexed by drive, 0 for A up to 3 for D; the exchange arrays have three
    // entries, one per adjacent pair.
    static const char* const lbls[4] = {"Lbl32A", "Lbl32B", "Lbl32C", "Lbl32D"};
    static const char* const lblTexts[4] = {"A:", "B:", "C:", "D:"};
    static const char* const edits[4] = {"Edit32A", "Edit32B", "Edit32C", "Edit32D"};
    static const char* const wps[4] = {"Check32aWp", "Check32bWp", "Check32cWp", "Check32dWp"};
    static const char* const opens[4] = {"Sb32aOpen", "Sb32bOpen", "Sb32cOpen", "Sb32dOpen"};
    static const char* const news[4] = {"Sb32aNew", "Sb32bNew", "Sb32cNew", "Sb32dNew"};
    static const char* const ejects[4] = {"Sb32aEject", "Sb32bEject", "Sb32cEject", "Sb32dEject"};
    static const char* const exch[3] = {"Sb32ExchAB", "Sb32ExchBC", "Sb32ExchCD"};
    static const char* const exchHints[3] = {"Zameniť A<->B", "Zameniť B<->C", "Zameniť C<->D"};
    for (int d = 0; d < 4; ++d) {
        grid->addWidget(Label(gb32, lbls[d], lblTexts[d]), 1 + d, 0);
        edit32[d] = PathLine(gb32, edits[d]);
        grid->addWidget(edit32[d], 1 + d, 1);
        check32Wp[d] = Check(gb32, wps[d], "WP", "Ochrana proti zápisu");
        grid->addWidget(check32Wp[d], 1 + d, 2);
        QToolButton* o = SpeedButton(gb32, opens[d], "Otvoriť...", ControlPictures::Command::Open);
        QToolButton* n = SpeedButton(gb32, news[d], "Vytvoriť nový obraz...", ControlPictures::Command::NewImage);
        QToolButton* e = SpeedButton(gb32, ejects[d], "Vysunúť...", ControlPictures::Command::Eject);
        // Each lambda captures d by value, so the handler gets the drive of this row, not the loop
        // variable's later value.
        connect(o, &QToolButton::clicked, this, [this, d] { Sb32OpenClick(d); });
        connect(n, &QToolButton::clicked, this, [this, d] { Sb32NewClick(d); });
        connect(e, &QToolButton::clicked, this, [this, d] { Sb32EjectClick(d); });
        grid->addWidget(o, 1 + d, 3);
        grid->addWidget(n, 1 + d, 4);
        grid->addWidget(e, 1 + d, 5);
        if (d < 3) {
            QToolButton* x = SpeedButton(gb32, exch[d], exchHints[d], ControlPictures::Command::Exchange);
            connect(x, &QToolButton::clicked, this, [this, d] { Sb32ExchClick(d); });
            // Each exchange button spans two rows from row 1+d, so it sits between the two drives
            // it swaps; for d = 1 it covers the rows of B and C.
            grid->addWidget(x, 1 + d, 6, 2, 1, Qt::AlignVCenter);
        }
    }
    check32SD = Check(gb32, "Check32SD", "Emulovať rozšírené povely PMD 32-SD");
    connect(check32SD, &QCheckBox::toggled, this, [this] { Check32SDClick(); });
    grid->addWidget(check32SD, 5, 0, 1, 6);
    lblRootPath = Label(gb32, "LblRootPath", "Adresár virtuálnej SD karty:");
    grid->addWidget(lblRootPath, 6, 0, 1, 6);
    editRootPath = PathLine(gb32, "EditRootPath");
    grid->addWidget(editRootPath, 7, 0, 1, 5);
    sbRootPath = SpeedButton(gb32, "SbRootPath", "Zvoliť adresár...", ControlPictures::Command::ChooseFolder);
    connect(sbRootPath, &QToolButton::clicked, this, [this] { SbRootPathClick(); });
    grid->addWidget(sbRootPath, 7, 5);
    // Starts empty and hidden; ShowKept32 fills it and shows it only when some drive carries a
    // kept-path sign.
    lbl32Kept = DynamicLabel(gb32, "Lbl32Kept", "");
    lbl32Kept->setWordWrap(true);
    lbl32Kept->hide();
    grid->addWidget(lbl32Kept, 8, 0, 1, 7);
    col->addWidget(gb32);

    QGroupBox* gb30 = Named(new QGroupBox(this), "Gb30");
    auto* g30 = new QGridLayout(gb30);
    check30Enable = Check(gb30, "Check30Enable", "Disketová jednotka PMD 30 alebo MFD 85");
    check30Enable->setEnabled(false);
    connect(check30Enable, &QCheckBox::toggled, this, [this] { Check30EnableClick(); });
    shared.AddSwitchOff("Check30Enable", [this] { SwitchOff(check30Enable); });
    g30->addWidget(check30Enable, 0, 0, 1, 6);
    QLabel* lbl30 = Label(gb30, "Lbl30", "Obraz:");
    edit30 = PathLine(gb30, "Edit30");
    check30Wp = Check(gb30, "Check30Wp", "WP", "Ochrana proti zápisu");
    QToolButton* o30 = SpeedButton(gb30, "Sb30Open", "Otvoriť...", ControlPictures::Command::Open);
    QToolButton* n30 = SpeedButton(gb30, "Sb30New", "Vytvoriť nový obraz...", ControlPictures::Command::NewImage);
    QToolButton* e30 = SpeedButton(gb30, "Sb30Eject", "Vysunúť...", ControlPictures::Command::Eject);
    connect(o30, &QToolButton::clicked, this,
            [this] { shared.SimpleOpen(edit30, check30Wp, FileKind::Pmd30Image, "text.OpenP30.Title", "text.OpenP30.Filter", "P30"); });
    connect(n30, &QToolButton::clicked, this,
            [this] { shared.SimpleNew(edit30, check30Wp, FileKind::Pmd30Image, "text.CreateP30.Title", "text.CreateP30.Filter", "P30"); });
    connect(e30, &QToolButton::clicked, this, [this] {
        // Ejecting shows kNoFile and switches write protection back on, the same state
        // Sb32EjectClick gives an empty PMD 32 drive.
        SetPath(edit30, kNoFile, true);
        check30Wp->setChecked(true);
    });
    g30->addWidget(lbl30, 1, 0);
    g30->addWidget(edit30, 1, 1);
    g30->addWidget(check30Wp, 1, 2);
    g30->addWidget(o30, 1, 3);
    g30->addWidget(n30, 1, 4);
    g30->addWidget(e30, 1, 5);
    // Check30EnableClick enables or disables exactly these six widgets; the address, MASTER and
    // RAM controls below are not in this list and stay disabled.
    pmd30Controls = {lbl30, edit30, check30Wp, o30, n30, e30};
    QComboBox* adr = Named(new QComboBox(gb30), "Cb30Adr");
    for (int i = 0; i <= 14; ++i) adr->addItem(QString::number(i));
    adr->setProperty("dynamicItems", true);
    QCheckBox* master = Check(gb30, "Check30Master", "Režim MASTER");
    QComboBox* ram = Combo(gb30, "Cb30RAM", {"2 kB", "4 kB"});
    for (QWidget* w : {static_cast<QWidget*>(adr), static_cast<QWidget*>(master), static_cast<QWidget*>(ram)})
        w->setEnabled(false);
    g30->addWidget(adr, 2, 0);
    g30->addWidget(master, 2, 1);
    g30->addWidget(ram, 2, 2);
    col->addWidget(gb30);
    col->addStretch(1);

    // Binds check boxes to settings fields by object name; ShowTable and ReadTable walk this list
    // in order.
    table = {
        Flag("Check30Enable", [](auto& v) -> auto& { return v.machine.pmd30.connected; },
             [this](int on) {
                 // setChecked emits toggled only on a change, so when the box already has the
                 // loaded state the handler is called directly; this still brings the connector
                 // claim and the enabled controls in line with the value.
                 if (check30Enable->isChecked() == bool(on)) Check30EnableClick();
                 check30Enable->setChecked(on);
             }),
        Flag("Check30Wp", [](auto& v) -> auto& { return v.machine.pmd30.writeProtect; }),
        Flag("Check32SD", [](auto& v) -> auto& { return v.machine.pmd32.extraCommands; }),
        Flag("Check32Enable", [](auto& v) -> auto& { return v.machine.pmd32.connected; },
             [this](int on) {
                 if (check32Enable->isChecked() == bool(on)) Check32EnableClick();
                 check32Enable->setChecked(on);
             }),
    };
    // The four write-protect flags are appended in drive order, each lambda capturing its own d.
    for (int d = 0; d < 4; ++d)
        table.push_back(Flag(wps[d], [d](auto& v) -> auto& { return v.machine.pmd32.drives[size_t(d)].writeProtect; }));
}

void TPageStorages1::Load(const SettingsValue& v) {
    // The table comes first; the closing Check32SDClick then sets the SD folder controls from the
    // enable and SD boxes as loaded.
    ShowTable(*this, table, v);
    const Pmd30Settings& p30 = v.machine.pmd30;
    // The edit shows the image only as far as ShownIfExists allows, while stored keeps the
    // settings' value either way.
    LoadPath(edit30, p30.image, ShownIfExists(p30.image));

    const Pmd32Settings& p32 = v.machine.pmd32;
    std::array<std::string, 4> stored;
    for (int d = 0; d < 4; ++d) stored[size_t(d)] = p32.drives[size_t(d)].image;
    // ShownDrives decides, for each drive, what to show, whether the path is kept and whether it
    // repeats an earlier drive.
    const DriveView view = ShownDrives(stored);
    // An image shown in an earlier drive is taken out of this one for good;
    // a missing file keeps its path.
    for (int d = 0; d < 4; ++d) {
        // A kept path gets its warning sign and reason through SetKeptPath; otherwise the
        // duplicate flag is passed as userSet, which ReadPath later hands to Written together with
        // stored.
        if (view.use[d].kept)
            SetKeptPath(edit32[d], view.shown[d], view.use[d]);
        else
            SetPath(edit32[d], view.shown[d], view.duplicate[d]);
        // Set after SetPath or SetKeptPath, so Read can give Written the settings' own value even
        // when the edit shows something else.
        edit32[d]->stored = stored[size_t(d)];
    }
    // Rebuilt here because SetKeptPath has just decided which drives carry a sign.
    ShowKept32();
    LoadPath(editRootPath, p32.sdRoot, ShownIfFolder(p32.sdRoot));
    Check32SDClick();
}

void TPageStorages1::Check32EnableClick() {
    // Blocks re-entry: setChecked(false) below emits toggled, which would otherwise call this
    // method again in the middle of its work.
    if (guard32) return;
    guard32 = true;
    ConnectorTable& connectors = shared.connectors;
    if (check32Enable->isChecked()) {
        // Nothing is claimed when the PMD 32 already holds K3, so reloading an enabled unit does
        // not ask CheckConnector again.
        if (connectors.Occupant(kK3) != Device::Pmd32) {
            if (shared.CheckConnector(kK3)) {
                connectors.Set(kK3, Device::Pmd32);
            } else {
                // The connector could not be taken, so the box goes back off and the controls keep
                // the state they had before the click.
                check32Enable->setChecked(false);
                guard32 = false;
                return;
            }
        }
    } else if (connectors.Occupant(kK3) == Device::Pmd32) {
        // K3 is freed only when the PMD 32 occupies it, so another device on K3 is left alone.
        connectors.Free(kK3);
    }
    const bool on = check32Enable->isChecked();
    // Every descendant of the group follows the box; the box itself stays clickable.
    for (QWidget* w : gb32->findChildren<QWidget*>())
        if (w != check32Enable) w->setEnabled(on);
    guard32 = false;
    // Called after the loop because the loop has just enabled the SD folder controls regardless of
    // the SD box.
    Check32SDClick();
}

void TPageStorages1::Check32SDClick() {
    // The folder controls need both boxes; with the unit on and SD off, they stay disabled.
    const bool on = check32Enable->isChecked() && check32SD->isChecked();
    lblRootPath->setEnabled(on);
    editRootPath->setEnabled(on);
    sbRootPath->setEnabled(on);
}

void TPageStorages1::Sb32OpenClick(int drive) {
    if (drive < 0 || drive > 3) return;
    // On models whose capabilities include consulDiskImages, the dialog uses the ZBR filter and
    // the dcz extension instead of p32.
    const bool consul = Capabilities(shared.model).consulDiskImages;
    std::string path = S(edit32[drive]->text());
    if (!shared.ChooseFile(false, FileKind::DiskImage, "text.OpenP32.Title", consul ? "text.OpenZBR.Filter" : "text.OpenP32.Filter",
                        consul ? "dcz" : "p32", path))
        return;
    // The expected size depends on the model and on the chosen path; a file of any other size
    // empties the drive and shows a warning.
    if (!::FileHasSize(path, Pmd32ImageSize(shared.model, path))) {
        Sb32EjectClick(drive);
        shared.Prompter().Warning(shared.Window(), Text("err.OpenP32.Title"), Q(LangTextArg(kSection, "err.OpenP32.Message", path)));
        return;
    }
    // Compared in the relative form each edit shows, without regard to case: with B showing
    // disks/x.p32, opening Disks/X.P32 into A warns and leaves A unchanged.
    const std::string shown = MakeRelativePath(path);
    for (int d = 0; d < 4; ++d)
        if (d != drive && SameNoCase(S(edit32[d]->text()), shown)) {
            shared.Prompter().Warning(shared.Window(), Text("err.OpenP32Diff.Title"),
                                   Q(LangTextArg(kSection, "err.OpenP32Diff.Message", path)));
            return;
        }
    SetPath(edit32[drive], shown, true);
    // An opened image starts write-protected; a newly created one starts writable.
    check32Wp[drive]->setChecked(true);
    ShowKept32();
}

void TPageStorages1::Sb32NewClick(int drive) {
    if (drive < 0 || drive > 3) return;
    std::string path = S(edit32[drive]->text());
    if (!shared.ChooseFile(true, FileKind::DiskImage, "text.CreateP32.Title", "text.CreateP32.Filter", "p32", path)) return;
    // The new image is filled with the byte 0xE5 at the size Pmd32ImageSize gives; unlike opening,
    // it is not checked against the other drives.
    if (CreateMediumFile(path, Pmd32ImageSize(shared.model, path), 0xE5)) {
        SetPath(edit32[drive], MakeRelativePath(path), true);
        check32Wp[drive]->setChecked(false);
        ShowKept32();
    } else {
        shared.Prompter().ErrorKey(shared.Window(), kSection, "err.CreateMedium");
        Sb32EjectClick(drive);
    }
}

void TPageStorages1::Sb32EjectClick(int drive) {
    if (drive < 0 || drive > 3) return;
    SetPath(edit32[drive], kNoFile, true);
    check32Wp[drive]->setChecked(true);
    ShowKept32();
}

void TPageStorages1::Sb32ExchClick(int pair) {
    if (pair < 0 || pair > 2) return;
    // Both texts and both write-protect states are read before anything is written, so neither
    // side is lost; pair 1 swaps B and C.
    const QString a = edit32[pair]->text(), b = edit32[pair + 1]->text();
    const bool wa = check32Wp[pair]->isChecked(), wb = check32Wp[pair + 1]->isChecked();
    // SetPath drops any kept-path sign, so a kept warning does not move with its path, and both
    // paths become user-set.
    SetPath(edit32[pair], S(b), true);
    SetPath(edit32[pair + 1], S(a), true);
    check32Wp[pair]->setChecked(wb);
    check32Wp[pair + 1]->setChecked(wa);
    ShowKept32();
}

void TPageStorages1::ShowKept32() {
    QStringList lines;
    for (int d = 0; d < 4; ++d)
        if (edit32[d]->keptSign)
            lines << Q(LangTextArgs(kSection, "text.KeptPath.Drive", std::string(1, char('A' + d)),
                                    S(edit32[d]->keptReason)));
    // The closing line about ejecting is added only when at least one drive is listed.
    if (!lines.isEmpty()) lines << Text("text.KeptPath.Eject");
    lbl32Kept->setText(lines.join('\n'));
    lbl32Kept->setVisible(!lines.isEmpty());
}

void TPageStorages1::SbRootPathClick() {
    std::string folder = StoredPathAbsolute(S(editRootPath->text()));
    // Falls back to UserFilesDir when the stored folder is empty or is no longer a directory.
    if (folder.empty() || !QFileInfo(Q(folder)).isDir()) folder = UserFilesDir();
    // A cancelled dialog leaves the edit alone; a chosen folder is stored in the form
    // MakeRelativePath returns.
    if (shared.ChooseFolder(LangText(kSection, "text.SelectFolderSD.Title"), folder))
        SetPath(editRootPath, MakeRelativePath(folder), true);
}

void TPageStorages1::Check30EnableClick() {
    // Same pattern as Check32EnableClick, for connector K5. On failure the box is unchecked, and
    // guard30 blocks the re-entry this causes. Unlike the PMD 32 handler, this one then still sets
    // pmd30Controls from the box's final state.
    if (guard30) return;
    guard30 = true;
    ConnectorTable& connectors = shared.connectors;
    if (check30Enable->isChecked() && connectors.Occupant(kK5) != Device::Pmd30) {
        if (shared.CheckConnector(kK5)) {
            connectors.Set(kK5, Device::Pmd30);
        } else {
            check30Enable->setChecked(false);
        }
    } else if (!check30Enable->isChecked() && connectors.Occupant(kK5) == Device::Pmd30) {
        connectors.Free(kK5);
    }
    for (QWidget* w : pmd30Controls) w->setEnabled(check30Enable->isChecked());
    guard30 = false;
}

void TPageStorages1::Read(SettingsValue& v) const {
    // ReadTable writes the flags; each path then goes through WrittenPath, which combines the
    // edit's text and userSet with the value loaded into stored.
    ReadTable(*this, table, v);
    v.machine.pmd30.image = WrittenPath(edit30);
    Pmd32Settings& p32 = v.machine.pmd32;
    for (int d = 0; d < 4; ++d) p32.drives[size_t(d)].image = WrittenPath(edit32[d]);
    p32.sdRoot = WrittenPath(editRootPath);
}
