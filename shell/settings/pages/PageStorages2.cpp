/*
 * Builds the settings page for the RAOM module and the KZD-1 data recorder, and moves those
 * settings between the page and a SettingsValue. Load fills the package list before showing the
 * bound table, so the package choice can find its entry. Read lets PlaceReadModule decide whether
 * the version and module read from the page take effect. Choosing a RAOM version or package sets
 * shared.flags.raom, which Read passes to PlaceReadModule. The KZD-1 claims connector K3 or K4,
 * picked by the radio buttons, in the shared connector table, and checking RAOM emits RaomChecked.
 */
#include "shell/settings/pages/PageStorages2.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <utility>

#include "common/Files.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "shell/settings/pages/PageShared.h"
#include "shell/settings/logic/Media.h"
#include "machine/storage/RomPackageFiles.h"

using namespace setpage;

TPageStorages2::TPageStorages2(PageShared& with)
    : TSettingsPage(with, "TabStorages2", "Záznamové zariadenia",
                    "Nastavenie kazetopaskových a disketových jednotiek...") {
    auto* col = new QVBoxLayout(this);
    QGroupBox* gbRaom = Named(new QGroupBox(this), "GbRaom");
    auto* g = new QGridLayout(gbRaom);
    checkRaomEnable = Check(gbRaom, "CheckRaomEnable", "RAOM Modul");
    connect(checkRaomEnable, &QCheckBox::toggled, this, [this] { CheckRaomEnableClick(); });
    g->addWidget(checkRaomEnable, 0, 0, 1, 5);
    QLabel* lblVer = Label(gbRaom, "LblRaomVer", "Verzia:");
    cbRaomVer = Combo(gbRaom, "CbRaomVer", {"CHTF", "KUVI"});
    // activated fires only on a user's choice, not on setCurrentIndex, so loading a version does
    // not set shared.flags.raom.
    connect(cbRaomVer, qOverload<int>(&QComboBox::activated), this, [this] { CbRaomVerChange(); });
    QLabel* lblSizes = Label(gbRaom, "LblRaomSizes", "ROM / RAM:");
    lblRaomSizesVal = DynamicLabel(gbRaom, "LblRaomSizesVal", "64 kB / 192 kB");
    QLabel* lblPkgR = Label(gbRaom, "LblRaomPkg", "ROM balíček:");
    cbRaomPkg = Named(new QComboBox(gbRaom), "CbRaomPkg");
    cbRaomPkg->setProperty("dynamicItems", true);
    // A user's package pick marks the RAOM settings as changed for Read.
    connect(cbRaomPkg, qOverload<int>(&QComboBox::activated), this, [this] { shared.flags.raom = true; });
    QLabel* lblRaom = Label(gbRaom, "LblRaom", "Obraz RAM disku:");
    editRaom = PathLine(gbRaom, "EditRaom");
    QToolButton* o = SpeedButton(gbRaom, "SbRaomOpen", "Otvoriť...", ControlPictures::Command::Open);
    QToolButton* n = SpeedButton(gbRaom, "SbRaomNew", "Vytvoriť nový obraz...", ControlPictures::Command::NewImage);
    QToolButton* e = SpeedButton(gbRaom, "SbRaomEject", "Vysunúť...", ControlPictures::Command::Eject);
    connect(o, &QToolButton::clicked, this, [this] { SbRaomOpenClick(); });
    connect(n, &QToolButton::clicked, this, [this] { SbRaomNewClick(); });
    // Ejecting only resets the path; the RAOM image has no write-protect box.
    connect(e, &QToolButton::clicked, this, [this] { SetPath(editRaom, kNoFile, true); });
    g->addWidget(lblVer, 1, 0);
    g->addWidget(cbRaomVer, 1, 1);
    g->addWidget(lblSizes, 1, 2);
    g->addWidget(lblRaomSizesVal, 1, 3, 1, 2);
    g->addWidget(lblPkgR, 2, 0);
    g->addWidget(cbRaomPkg, 2, 1, 1, 4);
    g->addWidget(lblRaom, 3, 0, 1, 5);
    g->addWidget(editRaom, 4, 0, 1, 2);
    g->addWidget(o, 4, 2);
    g->addWidget(n, 4, 3);
    g->addWidget(e, 4, 4);
    raomControls = {lblVer, cbRaomVer, lblSizes, lblRaomSizesVal, lblRaom, editRaom, o, n, e, lblPkgR, cbRaomPkg};
    col->addWidget(gbRaom);

    QGroupBox* gbKzd = Named(new QGroupBox(this), "GbKzd");
    auto* k = new QGridLayout(gbKzd);
    checkKzdEnable = Check(gbKzd, "CheckKzdEnable", "Kazetopáskový záznamník dát KZD-1");
    checkKzdEnable->setEnabled(false);
    connect(checkKzdEnable, &QCheckBox::toggled, this, [this] { CheckKzdEnableClick(); });
    shared.AddSwitchOff("CheckKzdEnable", [this] { SwitchOff(checkKzdEnable); });
    k->addWidget(checkKzdEnable, 0, 0, 1, 6);
    QLabel* conn = Label(gbKzd, "LblKzdConn", "Konektor:");
    radioKzdK3 = Radio(gbKzd, "RadioKzdK3", "K3 - GPIO/0", "Port A");
    radioKzdK4 = Radio(gbKzd, "RadioKzdK4", "K4 - GPIO/1", "Port B");
    // K4 stays selected until the table shows the stored connector.
    radioKzdK4->setChecked(true);
    QLabel* lblKzd = Label(gbKzd, "LblKzd", "Obraz pásky:");
    editKzd = PathLine(gbKzd, "EditKzd");
    checkKzdWp = Check(gbKzd, "CheckKzdWp", "WP", "Ochrana proti zápisu");
    QToolButton* ko = SpeedButton(gbKzd, "SbKzdOpen", "Otvoriť...", ControlPictures::Command::Open);
    QToolButton* kn = SpeedButton(gbKzd, "SbKzdNew", "Vytvoriť nový obraz...", ControlPictures::Command::NewImage);
    QToolButton* ke = SpeedButton(gbKzd, "SbKzdEject", "Vysunúť...", ControlPictures::Command::Eject);
    connect(ko, &QToolButton::clicked, this,
            [this] { shared.SimpleOpen(editKzd, checkKzdWp, FileKind::KzdImage, "text.OpenKzd.Title", "text.OpenKzd.Filter", "PTK"); });
    connect(kn, &QToolButton::clicked, this,
            [this] { shared.SimpleNew(editKzd, checkKzdWp, FileKind::KzdImage, "text.CreateKzd.Title", "text.CreateKzd.Filter", "PTK"); });
    connect(ke, &QToolButton::clicked, this, [this] {
        SetPath(editKzd, kNoFile, true);
        checkKzdWp->setChecked(true);
    });
    k->addWidget(conn, 1, 0);
    k->addWidget(radioKzdK3, 1, 1);
    k->addWidget(radioKzdK4, 1, 2);
    k->addWidget(lblKzd, 2, 0);
    k->addWidget(editKzd, 2, 1);
    k->addWidget(checkKzdWp, 2, 2);
    k->addWidget(ko, 2, 3);
    k->addWidget(kn, 2, 4);
    k->addWidget(ke, 2, 5);
    kzdControls = {conn, radioKzdK3, radioKzdK4, lblKzd, editKzd, checkKzdWp, ko, kn, ke};
    col->addWidget(gbKzd);
    col->addStretch(1);

    // OK places the module from the box, the version and the package as read (Read).
    table = {
        Flag("CheckRaomEnable", [](auto& v) -> auto& { return v.machine.raom.inserted; },
             [this](int on) {
                 if (checkRaomEnable->isChecked() == bool(on)) CheckRaomEnableClick();
                 checkRaomEnable->setChecked(on);
             }),
        Bound{{"CbRaomVer"}, [](const SettingsValue& v) { return v.machine.raom.version; },
              [](SettingsValue& v, int version) { v.machine.raom.version = version == 1 ? 1 : 0; },
              [this](int version) {
                  cbRaomVer->setCurrentIndex(version);
                  // The label is set here because setCurrentIndex does not emit activated, so
                  // CbRaomVerChange does not run on load.
                  lblRaomSizesVal->setText(Q(RaomSizesText(cbRaomVer->currentIndex())));
              }},
        NameChoice("CbRaomPkg", packageNames, [](auto& v) -> auto& { return v.machine.raom.name; }, FindPackage),
        Choice({"RadioKzdK4", "RadioKzdK3"}, [](auto& v) -> auto& { return v.machine.kzd1.onK3; }),
        Flag("CheckKzdEnable", [](auto& v) -> auto& { return v.machine.kzd1.connected; },
             [this](int on) {
                 if (checkKzdEnable->isChecked() == bool(on)) CheckKzdEnableClick();
                 checkKzdEnable->setChecked(on);
             }),
        Flag("CheckKzdWp", [](auto& v) -> auto& { return v.machine.kzd1.writeProtect; }),
    };
}

void TPageStorages2::Load(const SettingsValue& v) {
    const RaomSettings& raom = v.machine.raom;
    raomName = raom.name;
    // packageNames is filled before ShowTable, because the NameChoice for CbRaomPkg looks up the
    // stored name in it.
    packageNames = PackageNames(v.machine.romPackages);
    FillPackageCombo(cbRaomPkg, packageNames, std::string());
    const std::string raomAbs = MakeAbsolutePath(raom.image);
    // The image is shown only when the file has one of the two RAOM sizes; otherwise kNoFile is
    // shown while stored still holds the settings' path.
    LoadPath(editRaom, raom.image,
             (!raom.image.empty() && (::FileHasSize(raomAbs, kRaomChtfSize) || ::FileHasSize(raomAbs, kRaomKuviSize)))
                 ? raom.image
                 : std::string(kNoFile));
    ShowTable(*this, table, v);
    const Kzd1Settings& kzd = v.machine.kzd1;
    LoadPath(editKzd, kzd.image, ShownIfExists(kzd.image));
}

void TPageStorages2::RefreshPackages(const std::vector<std::string>& names) {
    packageNames = names;
    // Refilled with raomName, the package of the loaded value, as the wanted entry, not with
    // whatever the combo showed before.
    FillPackageCombo(cbRaomPkg, names, raomName);
}

// Once a value is written, its package becomes the entry RefreshPackages selects.
void TPageStorages2::KeepWritten(const SettingsValue& v) { raomName = v.machine.raom.name; }

void TPageStorages2::UncheckRaom() {
    // Nothing happens when the box is already off, so touched is set only by a real change; the
    // toggled signal then disables the RAOM controls.
    if (!checkRaomEnable->isChecked()) return;
    touched = true;
    checkRaomEnable->setChecked(false);
}

void TPageStorages2::CheckKzdEnableClick() {
    if (guardKzd) return;
    guardKzd = true;
    ConnectorTable& connectors = shared.connectors;
    // The connector follows the radio buttons as they stand at the time of the click.
    const int c = radioKzdK4->isChecked() ? kK4 : kK3;
    if (checkKzdEnable->isChecked() && connectors.Occupant(c) != Device::Kzd1) {
        if (shared.CheckConnector(c))
            connectors.Set(c, Device::Kzd1);
        else
            checkKzdEnable->setChecked(false);
    } else if (!checkKzdEnable->isChecked()) {
        // Both connectors are checked because the radio may no longer point at the one the KZD-1
        // took.
        for (int k : {kK3, kK4})
            if (connectors.Occupant(k) == Device::Kzd1) connectors.Free(k);
    }
    for (QWidget* w : kzdControls) w->setEnabled(checkKzdEnable->isChecked());
    guardKzd = false;
}

void TPageStorages2::CheckRaomEnableClick() {
    const bool on = checkRaomEnable->isChecked();
    for (QWidget* w : raomControls) w->setEnabled(on);
    // Emitted only on checking; unchecking just disables the controls.
    if (on) emit RaomChecked();
}

void TPageStorages2::CbRaomVerChange() {
    lblRaomSizesVal->setText(Q(RaomSizesText(cbRaomVer->currentIndex())));
    shared.flags.raom = true;
}

void TPageStorages2::SbRaomOpenClick() {
    std::string path = S(editRaom->text());
    if (!shared.ChooseFile(false, FileKind::RamDiskImage, "text.OpenRaom.Title", "text.OpenRaom.Filter", "rwm", path)) return;
    // Either RAOM size is accepted whatever version is selected; any other file empties the edit
    // and shows a warning.
    if (::FileHasSize(path, kRaomChtfSize) || ::FileHasSize(path, kRaomKuviSize)) {
        SetPath(editRaom, MakeRelativePath(path), true);
    } else {
        SetPath(editRaom, kNoFile, true);
        shared.Prompter().Warning(shared.Window(), Text("err.OpenRaom.Title"),
                               Q(LangTextArg(kSection, "err.OpenRaom.Message", path)));
    }
}

void TPageStorages2::SbRaomNewClick() {
    std::string path = S(editRaom->text());
    if (!shared.ChooseFile(true, FileKind::RamDiskImage, "text.CreateRaom.Title", "text.CreateRaom.Filter", "rwm", path)) return;
    // The new zero-filled image gets the size for the version selected at this moment.
    if (CreateMediumFile(path, RaomImageSize(cbRaomVer->currentIndex()), 0x00)) {
        SetPath(editRaom, MakeRelativePath(path), true);
    } else {
        shared.Prompter().ErrorKey(shared.Window(), kSection, "err.CreateMedium");
        SetPath(editRaom, kNoFile, true);
    }
}

void TPageStorages2::Read(SettingsValue& v) const {
    // Copied before ReadTable overwrites the RAOM fields.
    const RaomSettings stored = v.machine.raom;
    ReadTable(*this, table, v);
    RaomSettings& raom = v.machine.raom;
    // The version read from the page is set aside and the stored one restored; the page's version
    // goes back in only when PlaceReadModule returns true, which also sets v.forced.raom.
    const int version = std::exchange(raom.version, stored.version);
    if (PlaceReadModule(raom.inserted, raom.name, stored.inserted, stored.name, shared.flags.raom)) {
        raom.version = version;
        v.forced.raom = true;
    }
    raom.image = WrittenPath(editRaom);
    v.machine.kzd1.image = WrittenPath(editKzd);
}
