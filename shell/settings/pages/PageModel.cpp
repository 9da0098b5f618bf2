/*
 * Builds the Model page, which has eight model pictures with radio buttons, the compatibility and
 * 256 kB boxes, the monitor ROM path with its recognised name, and the ROM module box with its
 * package combo. Load copies the value into loaded, takes the package names and shows the table.
 * Choosing a model runs RadioModelClick, which fills the monitor path and the per-model controls
 * from loaded, then shows the table's following entries for that model. Read writes the table, the
 * monitor path and the module placement into the chosen model's element. The page reaches other
 * pages through shared and its signals.
 */
#include "shell/settings/pages/PageModel.h"

#include <QEvent>
#include <QLayout>

#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/Lang.h"
#include "common/LastFolders.h"
#include "common/Paths.h"
#include "common/RomRecogniser.h"
#include "machine/core/ModelIndex.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/owner/MachineBuilder.h"
#include "machine/storage/RomPackageFiles.h"
#include "shell/romfolder/logic/RomFolderPlan.h"
#include "shell/settings/pages/PageShared.h"
#include "shell/settings/logic/Media.h"
#include "shell/settings/logic/RomPackages.h"
#include "shell/settings/pages/PageWidgets.h"
#include "ui/ControlPictures.h"

using namespace setpage;

namespace {
// The model a value chooses: a name the dialog does not know is the Consul 2717.
int ChosenModel(const SettingsValue& v) {
    // A current that IsModelIndex rejects yields kModelC2717.
    return IsModelIndex(v.machine.model.current) ? v.machine.model.current : kModelC2717;
}
// Both overloads index models through ChosenModel, so a rejected current reads and writes
// kModelC2717's element.
const ModelElementSettings& Chosen(const SettingsValue& v) { return v.machine.model.models[size_t(ChosenModel(v))]; }
ModelElementSettings& Chosen(SettingsValue& v) { return v.machine.model.models[size_t(ChosenModel(v))]; }

// The three arrays are indexed by model number 0-7 in the same order. The radio names also build
// ModelCaption's language keys.
const char* const kModelRadios[8] = {"RadioM1", "RadioM2", "RadioM2A", "RadioM3",
                                     "RadioMM", "RadioMA", "RadioMA2", "RadioMC"};
const char* const kModelCaptions[8] = {"PMD 85-1", "PMD 85-2",      "PMD 85-2A",       "PMD 85-3",
                                       "Maťo",     "Didaktik Alfa", "Didaktik Alfa 2", "Consul 2717"};
const char* const kModelImages[8] = {"ImgPMD1", "ImgPMD2",      "ImgPMD2A",      "ImgPMD3",
                                     "ImgMato", "ImageDidAlfa", "ImageDidAlfa2", "imgC2717"};
}  // namespace

QString TPageModel::ModelCaption(int model) {
    if (!IsModelIndex(model)) return {};
    // The key is "radio." + radio name + ".Caption", e.g. "radio.RadioM3.Caption" for model 3.
    const std::string text = LangText(kSection, std::string("radio.") + kModelRadios[model] + ".Caption");
    // An empty language text falls back to the built-in caption.
    return text.empty() ? U(kModelCaptions[model]) : Q(text);
}

TPageModel::TPageModel(PageShared& with)
    : TSettingsPage(with, "TabModel", "Model počítača", "Nastavenie emulovaného modelu počítača...") {
    auto* col = new QVBoxLayout(this);
    col->setSpacing(2);  // the model pictures need the height
    QGroupBox* gb = Group(this, "GbModel", "Model ");
    auto* grid = new QGridLayout(gb);
    grid->setVerticalSpacing(1);  // room for the pictures' height
    for (int i = 0; i < 8; ++i) {
        imgModel[i] = Named(new QLabel(gb), kModelImages[i]);
        imgModel[i]->setPixmap(ControlPictures::ModelPicture(i, ControlPictures::kModelPageWidth));
        // The label is at least the pixmap's size, so the layout cannot shrink the picture.
        imgModel[i]->setMinimumSize(imgModel[i]->pixmap().size());
        // The filter lets eventFilter turn a press on the picture into a choice of its model.
        imgModel[i]->installEventFilter(this);
        radioModel[i] = Radio(gb, kModelRadios[i], kModelCaptions[i]);
        // toggled fires for the button being unchecked as well. Only the newly checked one runs
        // RadioModelClick.
        connect(radioModel[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on) RadioModelClick();
        });
        // Models 0-3 take rows 0-3 in columns 0-1, and models 4-7 take the same rows in columns
        // 2-3. For example, model 5 goes in row 1, with its picture in column 2 and its radio in
        // column 3.
        grid->addWidget(imgModel[i], i % 4, (i / 4) * 2);
        grid->addWidget(radioModel[i], i % 4, (i / 4) * 2 + 1);
    }
    col->addWidget(gb);
    checkM3Comp = Check(this, "CheckM3Comp", "Automaticky prejsť do režimu kompatibility PMD 85-2",
                        "Nahrádza ručné zadávanie JUMP FFF0 po resete\\(iba v prípade, že nie je vložený ROM-Modul).");
    // The hint's backslash is a line break.
    checkM3Comp->setToolTip(checkM3Comp->toolTip().replace(QLatin1Char('\\'), QLatin1Char('\n')));
    check256k = Check(this, "Check256k", "256 kB RAM");
    col->addWidget(checkM3Comp);
    col->addWidget(check256k);
    QGroupBox* gbMon = Group(this, "GbMonFile", "Monitor ROM ");
    auto* monRows = new QVBoxLayout(gbMon);
    auto* mon = new QHBoxLayout;
    monRows->addLayout(mon);
    editMon = PathLine(gbMon, "EditMon");
    editMon->setStyleSheet("QLineEdit { background: #d0d0d0; }");
    mon->addWidget(editMon, 1);
    QToolButton* open = SpeedButton(gbMon, "SbMonOpen", "Otvoriť...", ControlPictures::Command::Open);
    connect(open, &QToolButton::clicked, this, [this] { SbMonOpenClick(); });
    mon->addWidget(open);
    // Forgets the stored path, also one kept while its file is missing.
    QToolButton* eject = SpeedButton(gbMon, "SbMonEject", "Vysunúť...", ControlPictures::Command::Eject);
    connect(eject, &QToolButton::clicked, this, [this] {
        SetPath(editMon, kNoFile, true);
        // Refreshes the name label, so the forgotten path's name disappears.
        ShowMonitorName();
    });
    mon->addWidget(eject);
    // Below the path, which keeps the row: what the file is, or why it is not used.
    lblMonName = DynamicLabel(gbMon, "LblMonName", "");
    lblMonName->setWordWrap(true);
    monRows->addWidget(lblMonName);
    col->addWidget(gbMon);
    checkInsertRm = Check(this, "CheckInsertRm", "Vložiť ROM modul");
    connect(checkInsertRm, &QCheckBox::toggled, this, [this] { CheckInsertRmClick(); });
    col->addWidget(checkInsertRm);
    auto* hidden = Named(new QCheckBox(this), "CheckResetRom");
    hidden->hide();
    QGroupBox* gbPkg = Named(new QGroupBox(this), "GbPkg");
    auto* pkg = new QHBoxLayout(gbPkg);
    lblPkg = Label(gbPkg, "LblPkg", "ROM balíček:");
    cbPkg = Named(new QComboBox(gbPkg), "CbPkg");
    cbPkg->setProperty("dynamicItems", true);
    // activated comes only from a user choice, so CbPkgSelect marks a package picked by hand, not
    // one set by the table.
    connect(cbPkg, qOverload<int>(&QComboBox::activated), this, [this] { CbPkgSelect(); });
    pkg->addWidget(lblPkg);
    pkg->addWidget(cbPkg, 1);
    col->addWidget(gbPkg);
    col->addStretch(1);

    // The model's fields follow the model chosen; its ROM module is every
    // model's but the Mato's, which shows none.
    auto module = [](const SettingsValue& v) { return Capabilities(ChosenModel(v)).romModule; };
    // The model entry comes first, so its shower runs RadioModelClick before the following entries
    // are shown.
    table = {
        // None of the first seven checked is the Consul 2717.
        Bound{std::vector<const char*>(std::begin(kModelRadios), std::end(kModelRadios)),
              [](const SettingsValue& v) { return ChosenModel(v); },
              [](SettingsValue& v, int m) { v.machine.model.current = m >= 0 && m < kModelC2717 ? m : kModelC2717; },
              [this](int m) {
                  // A radio that is already checked emits no toggled on setChecked, so the page is
                  // refreshed directly.
                  if (radioModel[m]->isChecked())
                      RadioModelClick();
                  else
                      radioModel[m]->setChecked(true);  // runs RadioModelClick
              }},
        // The chosen model's box, stored as Model-3's whatever the model.
        Following(Bound{{"CheckM3Comp"}, [](const SettingsValue& v) { return int(Chosen(v).compatibilityMode); },
                        [](SettingsValue& v, int on) { v.machine.model.models[kModel3].compatibilityMode = on != 0; }}),
        Following(Bound{{"Check256k"}, [](const SettingsValue& v) { return int(Chosen(v).ram256k); },
                        [](SettingsValue& v, int on) {
                            // Only a model that has 256 kB RAM gets the box written, so a hidden
                            // box leaves other models' stored value alone.
                            if (Capabilities(ChosenModel(v)).ram256k) Chosen(v).ram256k = on != 0;
                        }}),
        // OK places the module from the box and the package as read (Read).
        Following(Bound{{"CheckInsertRm"},
                        [module](const SettingsValue& v) { return module(v) && Chosen(v).romModuleInserted; },
                        [module](SettingsValue& v, int on) {
                            // Models without a ROM module keep their stored inserted flag.
                            if (module(v)) Chosen(v).romModuleInserted = on != 0;
                        },
                        [this](int on) {
                            // CheckInsertRmClick is called directly, because setChecked with an
                            // unchanged state emits no toggled and the package row's enabling must
                            // still follow.
                            checkInsertRm->setChecked(on);
                            CheckInsertRmClick();
                        }}),
        Following(Bound{{"CbPkg"},
                        [this, module](const SettingsValue& v) {
                            // Models without a module get -1, which leaves the combo with no
                            // current row.
                            return module(v) ? FindPackage(packageNames, Chosen(v).romModuleName) : -1;
                        },
                        [this, module](SettingsValue& v, int at) {
                            // An index outside packageNames, such as -1, stores an empty module
                            // name.
                            if (module(v))
                                Chosen(v).romModuleName =
                                    at >= 0 && size_t(at) < packageNames.size() ? packageNames[size_t(at)] : std::string();
                        },
                        [this](int at) {
                            // Filled on the first model with a module since the list was loaded.
                            if (Capabilities(SelectedModel()).romModule && cbPkg->count() == 0)
                                FillPackageCombo(cbPkg, packageNames, std::string());
                            // An index of -1 shows no package.
                            cbPkg->setCurrentIndex(at);
                        }}),
    };
}

// A mouse press on a model picture is consumed (returns true). Every other event goes to the base
// filter.
bool TPageModel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        for (int m = 0; m < 8; ++m)
            if (watched == imgModel[m]) {
                radioModel[m]->setChecked(true);  // a click on the picture chooses its model
                // RadioModelClick is called here as well, so a press on the picture of the model
                // already chosen still refreshes the page.
                RadioModelClick();
                return true;
            }
    return TSettingsPage::eventFilter(watched, event);
}

// Hidden boxes add nothing to the base hint. Each hidden box therefore adds its height plus one
// spacing, and widens the hint to its own width plus the left and right margins. For example, two
// hidden boxes 20 high with spacing 2 add 44.
QSize TPageModel::minimumSizeHint() const {
    QSize need = TSettingsPage::minimumSizeHint();
    // A negative spacing counts as 0.
    const int spacing = std::max(0, layout()->spacing());
    for (const QCheckBox* box : {checkM3Comp, check256k})
        if (box->isHidden()) {
            need.rheight() += box->sizeHint().height() + spacing;
            need.setWidth(std::max(need.width(), box->sizeHint().width() + layout()->contentsMargins().left() +
                                                     layout()->contentsMargins().right()));
        }
    return need;
}

// Only the first seven radios are tested. When none of them is checked the result is 7, which
// matches the table's rule for the model entry.
int TPageModel::SelectedModel() const {
    for (int i = 0; i < 7; ++i)
        if (radioModel[i]->isChecked()) return i;
    return 7;
}

void TPageModel::Load(const SettingsValue& v) {
    // Every model switch shows the fields of this copy, not edits made on the page for another
    // model.
    loaded = v;
    packageNames = PackageNames(v.machine.romPackages);
    // The combo is emptied so the CbPkg shower refills it from the new packageNames on the first
    // model with a module.
    cbPkg->clear();  // filled again from the value's packages
    ShowTable(*this, table, v);
    // Tells the packages page which package is shown and sets flags.romModulePackage.
    CbPkgSelect();
}

void TPageModel::RadioModelClick() {
    const int m = SelectedModel();
    // shared.model tells the other pages which model is chosen.
    shared.model = m;
    const std::string& monitor = loaded.machine.model.models[size_t(m)].romFile;
    const FileUse use = StoredFileUse(monitor);
    // A path that StoredFileUse marks as kept is shown exactly as stored; otherwise ShownIfExists
    // decides the text. stored keeps the original string either way.
    SetKeptPath(editMon, use.kept ? monitor : ShownIfExists(monitor), use);
    editMon->stored = monitor;
    ShowMonitorName();
    const ModelCapabilities& has = Capabilities(m);
    // Visibility and enabling follow the model's capabilities together, e.g. the 256 kB box shows
    // only for models with ram256k.
    checkM3Comp->setVisible(has.compatibilityMode);
    checkM3Comp->setEnabled(has.compatibilityMode);
    check256k->setVisible(has.ram256k);
    check256k->setEnabled(has.ram256k);
    checkInsertRm->setEnabled(has.romModule);
    // This only disables the package row. Enabling it is left to CheckInsertRmClick, which the
    // box's following entry runs below.
    if (!has.romModule) {
        lblPkg->setEnabled(false);
        cbPkg->setEnabled(false);
    }
    if (!has.soundInterface) emit SoundInterfaceGone();
    // This runs after the capabilities are applied, so CheckInsertRmClick sees the module box's
    // current enabled state.
    ShowFollowers(*this, table, loaded);
    // The packages page shows the same package.
    emit PackageShown(cbPkg->currentIndex(), cbPkg->count());
}

void TPageModel::CheckInsertRmClick() {
    const bool on = checkInsertRm->isChecked();
    // The package row is enabled only while the box is both ticked and enabled. For example, a
    // ticked box on a model without a module leaves the row disabled.
    lblPkg->setEnabled(on && checkInsertRm->isEnabled());
    cbPkg->setEnabled(on && checkInsertRm->isEnabled());
    // Emitted only when the box is ticked.
    if (on) emit RomModuleChecked();
}

void TPageModel::CbPkgSelect() {
    // A count of -1 keeps the receiver's list. The flag records that a package was chosen, and
    // Read passes it to PlaceReadModule.
    emit PackageShown(cbPkg->currentIndex(), -1);
    shared.flags.romModulePackage = true;
}

void TPageModel::RefreshPackages(const std::vector<std::string>& names) {
    packageNames = names;
    cbPkg->clear();
    // RadioModelClick runs after the clear, so the combo refills from the new names and its
    // package is selected again.
    RadioModelClick();
}

void TPageModel::SbMonOpenClick() {
    // The dialog starts from the current edit text, made absolute.
    std::string path = StoredPathAbsolute(S(editMon->text()));
    if (!shared.ChooseFile(false, FileKind::Rom, "text.OpenMonitor.Title", "text.OpenMonitor.Filter", "rom", path))
        return;
    // The chosen file is stored relative, as MakeRelativePath gives it.
    SetPath(editMon, MakeRelativePath(path), true);
    ShowMonitorName();
}

void TPageModel::ShowMonitorName() {
    // The label shows one of four texts. A kept path gives its reason, an empty path clears the
    // label, an unrecognised file gives the unknown text, and a known dump gives its display name.
    if (editMon->keptSign) {
        // A kept path: why its file is not used.
        lblMonName->setText(Q(LangTextArg(kSection, "text.KeptPath.Monitor", S(editMon->keptReason))));
        return;
    }
    const std::string path = StoredPathAbsolute(S(editMon->text()));
    if (path.empty()) {
        lblMonName->clear();
        return;
    }
    const RomNameTexts names = LoadRomNameTexts(kSection);
    KnownRom rom;
    // Any verdict other than Known shows the unknown text.
    if (RecogniseRomFile(path, shared.KnownRoms(), rom) != RomFileVerdict::Known) {
        lblMonName->setText(Q(names.unknown));
        return;
    }
    // A model index of -1 gives an empty caption. Otherwise the caption is the radio's text, so it
    // is the translated name.
    const int model = MachineBuilder::ModelIndex(rom.model);
    const std::string caption = model >= 0 ? S(radioModel[model]->text()) : std::string();
    lblMonName->setText(Q(RomDisplayName(rom, caption, names)));
}

void TPageModel::Read(SettingsValue& v) const {
    // The stored model settings are copied before ReadTable overwrites them, so PlaceReadModule
    // can compare the old module placement with the new one.
    const ModelSettings stored = v.machine.model;
    ReadTable(*this, table, v);
    // The table's model setter has already narrowed current to 0..kModelC2717.
    const int m = v.machine.model.current;
    ModelElementSettings& me = v.machine.model.models[size_t(m)];
    me.romFile = WrittenPath(editMon);
    // When PlaceReadModule returns true, forced.romModule is set on the value.
    if (Capabilities(m).romModule &&
        PlaceReadModule(me.romModuleInserted, me.romModuleName, stored.models[size_t(m)].romModuleInserted,
                        stored.models[size_t(m)].romModuleName, shared.flags.romModulePackage))
        v.forced.romModule = true;
}

// After a write, later model switches show the written values.
void TPageModel::KeepWritten(const SettingsValue& v) { loaded = v; }

void TPageModel::UncheckInsertRm() {
    if (!checkInsertRm->isChecked()) return;
    // Only a ticked box is unticked and marks the page touched.
    touched = true;
    checkInsertRm->setChecked(false);
}
