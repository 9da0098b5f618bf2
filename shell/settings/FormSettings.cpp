/*
 * Builds and runs the settings dialog: a tree of nine page names picks a page in a stacked widget,
 * a header shows that page's caption, hint and icon, and OK and Cancel sit at the bottom. Every
 * page is built on one PageShared object, and WirePages links the pages to each other by signals.
 * Loading is lazy: the first showing (or OK) loads every page from the document once, each later
 * showing reloads only the page that opens, and Cancel reloads the pages marked touched in this
 * opening. OK reads all pages over the stored value, writes machine and shell settings, then
 * brings the pages' state in line with what was written.
 */
#include "shell/settings/FormSettings.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "common/Config.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "common/ShellSettings.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/owner/MachineSettings.h"
#include "shell/settings/logic/Media.h"
#include "shell/settings/logic/RomPackages.h"
#include "shell/settings/pages/PageControls.h"
#include "shell/settings/pages/PageDisplay.h"
#include "shell/settings/pages/PageGeneral.h"
#include "shell/settings/pages/PageModel.h"
#include "shell/settings/pages/PagePrinter.h"
#include "shell/settings/pages/PageRomPackages.h"
#include "shell/settings/pages/PageSound.h"
#include "shell/settings/pages/PageStorages1.h"
#include "shell/settings/pages/PageStorages2.h"
#include "shell/settings/pages/PageWidgets.h"
#include "ui/ControlPictures.h"

using namespace setpage;

namespace {

// Kept in page order, matching PageIndex and the Subject index Build casts from each position.
const char* const kTreeLabels[TFormSettings::kPageCount] = {
    "Všeobecné", "Model", "Obrazovka", "Zvuk", "Ovládanie", "ROM balíčky",
    "Záznamové zariadenia (1)", "Záznamové zariadenia (2)", "Tlačiarne a plotre"};

// Build turns each page index straight into a ControlPictures::Subject for the tree icon, so both
// counts must agree.
static_assert(ControlPictures::kPageCount == TFormSettings::kPageCount, "a picture for every page");

// Must follow the order of the array that fills page[] in Build. kLoadOrder has no kStorages1
// because loading kStorages2 loads both storage pages.
enum PageIndex { kGeneral, kModel, kDisplay, kSound, kControl, kRomPackages, kStorages1, kStorages2, kPrinter };
// The start-up order of the loaders (the storage pages load together).
const int kLoadOrder[] = {kModel, kSound, kDisplay, kControl, kRomPackages, kGeneral, kStorages2, kPrinter};
// The pages whose devices claim the connectors.
bool HoldsDevices(int index) {
    // reject uses this to decide whether the connector table must be cleared and claimed again.
    return index == kControl || index == kStorages1 || index == kStorages2 || index == kPrinter;
}

}  // namespace

TFormSettings::TFormSettings(QWidget* parent) : QDialog(parent) {
    setObjectName("FormSettings");
    setWindowTitle(U("Nastavenia"));
    setModal(true);
    Build();
}

TFormSettings::~TFormSettings() = default;

QWidget* TFormSettings::Page(int index) const { return pages->widget(index); }

void TFormSettings::FitToPages() {
    // The designed size, larger when the pages' texts need more room (another
    // language, a larger desktop font).
    const QSize need = pages->minimumSizeHint();
    // Never smaller than the designed 404 by 344 page area, the geometry Build starts with.
    const int pw = std::max(404, need.width());
    const int ph = std::max(344, need.height());
    // The tree as wide as its longest page name.
    int names = 0;
    for (int i = 0; i < treeItems->topLevelItemCount(); ++i)
        names = std::max(names, treeItems->sizeHintForIndex(treeItems->model()->index(i, 0)).width());
    // Longest tree item plus both frame borders plus 4, but at least 168.
    const int tw = std::max(168, names + 2 * treeItems->frameWidth() + 4);
    const int x = 4 + tw + 4;
    // With tw 168, pw 404 and ph 344: x = 176, w = 176 + 404 + 4 = 584, h = 60 + 344 + 38 = 442,
    // the size Build first sets.
    const int w = x + pw + 4, h = 60 + ph + 38;
    setFixedSize(w, h);
    // The tree ends 42 px above the bottom, leaving the row for the buttons.
    treeItems->setGeometry(4, 4, tw, h - 42);
    // Found by the object name Build gives the header, so both names must stay the same.
    findChild<QWidget*>("PanelTop")->setGeometry(x, 4, pw, 52);
    lblCaption->setGeometry(56, 6, pw - 64, 18);
    lblDesc->setGeometry(56, 26, pw - 64, 18);
    pages->setGeometry(x, 60, pw, ph);
    // Both buttons are anchored to the right edge, 80 wide with 8 px between them.
    btnOk->setGeometry(w - 174, h - 32, 80, 26);
    btnCancel->setGeometry(w - 86, h - 32, 80, 26);
}

void TFormSettings::Build() {
    // The designed layout; FitToPages at the end of Build resizes it to the texts.
    setFixedSize(584, 442);
    treeItems = Named(new QTreeWidget(this), "TreeItems");
    treeItems->setGeometry(4, 4, 168, 400);
    treeItems->setHeaderHidden(true);
    treeItems->setRootIsDecorated(false);
    treeItems->setIconSize(QSize(24, 24));
    for (int i = 0; i < kPageCount; ++i) {
        auto* item = new QTreeWidgetItem(treeItems, QStringList(U(kTreeLabels[i])));
        // TreeItemsClick reads this back as the stacked-widget page to show.
        item->setData(0, Qt::UserRole, i);  // image index
        item->setIcon(0, ControlPictures::SubjectIcon(ControlPictures::Subject(i)));
    }
    // Both signals run the same handler, so mouse clicks and keyboard moves both switch pages; a
    // click that changes the item runs it twice.
    connect(treeItems, &QTreeWidget::itemClicked, this, [this] { TreeItemsClick(); });
    connect(treeItems, &QTreeWidget::currentItemChanged, this, [this] { TreeItemsClick(); });

    auto* header = Named(new QWidget(this), "PanelTop");
    header->setGeometry(176, 4, 404, 52);
    header->setAutoFillBackground(true);
    imgTop = Named(new QLabel(header), "ImgTop");
    imgTop->setGeometry(4, 4, 44, 44);
    lblCaption = DynamicLabel(header, "LblCaption", "");
    QFont bold = lblCaption->font();
    bold.setBold(true);
    lblCaption->setFont(bold);
    lblCaption->setGeometry(56, 6, 340, 18);
    lblDesc = DynamicLabel(header, "LblDesc", "");
    lblDesc->setGeometry(56, 26, 340, 18);

    pages = Named(new QStackedWidget(this), "Pages");
    pages->setGeometry(176, 60, 404, 344);
    // The pages are made without a parent; addWidget below gives them to the stacked widget.
    general = new TPageGeneral(shared);
    model = new TPageModel(shared);
    display = new TPageDisplay(shared);
    sound = new TPageSound(shared);
    controls = new TPageControls(shared);
    romPackages = new TPageRomPackages(shared);
    storages1 = new TPageStorages1(shared);
    storages2 = new TPageStorages2(shared);
    printer = new TPagePrinter(shared);
    // Same order as PageIndex, so page[kModel] is model and so on.
    TSettingsPage* all[kPageCount] = {general, model, display, sound, controls, romPackages, storages1, storages2, printer};
    for (int i = 0; i < kPageCount; ++i) {
        page[i] = all[i];
        page[i]->WatchChanges();
        pages->addWidget(page[i]);
    }
    WirePages();

    btnOk = Named(new QPushButton(U("OK"), this), "BtnOk");
    btnOk->setGeometry(410, 410, 80, 26);
    btnOk->setDefault(true);
    // BtnOkClick runs before accept, so Written() is already set when the dialog reports
    // acceptance.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        BtnOkClick();
        accept();
    });
    btnCancel = Named(new QPushButton(U("Zrušiť"), this), "BtnCancel");
    btnCancel->setGeometry(498, 410, 80, 26);
    connect(btnCancel, &QPushButton::clicked, this, &TFormSettings::reject);
    // Shown page 0 before the dialog is visible, so no page is marked touched yet.
    SelectPage(0);
    FitToPages();
}

void TFormSettings::WirePages() {
    connect(model, &TPageModel::SoundInterfaceGone, sound, &TPageSound::ClearSoundInterface);
    connect(model, &TPageModel::PackageShown, romPackages, &TPageRomPackages::Follow);
    // The Model page's ROM module and the RAOM on Storages2 uncheck each other in both directions.
    connect(model, &TPageModel::RomModuleChecked, storages2, &TPageStorages2::UncheckRaom);
    connect(storages2, &TPageStorages2::RaomChecked, model, &TPageModel::UncheckInsertRm);
    connect(romPackages, &TPageRomPackages::PackagesChanged, model, &TPageModel::RefreshPackages);
    connect(romPackages, &TPageRomPackages::PackagesChanged, storages2, &TPageStorages2::RefreshPackages);
    // The language is stored at once, not on OK, and the header texts are refreshed.
    connect(general, &TPageGeneral::LanguageChanged, this, [this](const std::string& name) {
        ShowPageHeader();
        ShellSettings shell = StoredShellSettings();
        shell.language = name;
        StoreShellSettings(shell);
    });
    // Clears the printer's LPT use in the stored settings directly, outside OK and Cancel.
    connect(printer, &TPagePrinter::PortMissing, this, [] {
        MachineSettings stored = ReadMachineSettings(ConfigRoot);
        stored.printer.onLpt = false;
        WriteMachineSettings(ConfigRoot, stored);
    });
}

// ---- navigation ------------------------------------------------------------

void TFormSettings::SelectPage(int index) {
    if (index < 0 || index >= kPageCount) return;
    QTreeWidgetItem* item = treeItems->topLevelItem(index);
    // setCurrentItem fires currentItemChanged, which already runs TreeItemsClick; the call below
    // covers an item that was already current.
    if (treeItems->currentItem() != item) treeItems->setCurrentItem(item);  // runs TreeItemsClick
    TreeItemsClick();
}

void TFormSettings::TreeItemsClick() {
    QTreeWidgetItem* item = treeItems->currentItem();
    if (!item) return;
    const int index = item->data(0, Qt::UserRole).toInt();
    pages->setCurrentIndex(index);
    // Edits on a page seen in this opening are undone by Cancel.
    if (isVisible()) page[index]->touched = true;
    ShowPageHeader();
    // The tree's icon, drawn at 40 px for the 44 px header label.
    imgTop->setPixmap(item->icon(0).pixmap(40, 40));
}

void TFormSettings::ShowPageHeader() {
    // Every widget in the stack is a TSettingsPage, because Build adds only page[] entries.
    const auto* shown = static_cast<TSettingsPage*>(pages->currentWidget());
    lblCaption->setText(shown->Caption());
    lblDesc->setText(shown->Hint());
}

int TFormSettings::ActivePage() const { return pages->currentIndex(); }

void TFormSettings::showEvent(QShowEvent* event) {
    // Run again on each showing because the texts may now be in another language.
    FitToPages();  // the texts of the language
    QDialog::showEvent(event);
    // The first showing loads every page; later only the page that opens
    // shows the document again, the others keep what they showed when the
    // dialog last closed.
    LoadPagesOnce();
    // Loads that happen while opening are not counted as pages seen; only the page that opens is
    // then marked, so Cancel reloads it.
    ClearTouched();
    shared.joystickChanged = false;
    controls->ShowJoystickTypes();
    LoadPage(ActivePage());
    page[ActivePage()]->touched = true;
    TreeItemsClick();
}

void TFormSettings::reject() {
    QDialog::reject();
    bool devices = false;
    // Any touched device page means the connector table is rebuilt, and a cleared table is filled
    // only by pages that load, so every device page is marked to load.
    for (int i = 0; i < kPageCount; ++i) devices = devices || (page[i]->touched && HoldsDevices(i));
    if (devices) {
        // The devices claim their connectors again from what the document says.
        shared.connectors.Clear();
        for (int i = 0; i < kPageCount; ++i)
            if (HoldsDevices(i)) page[i]->touched = true;
    }
    // kLoadOrder does not list kStorages1, so a touch on it alone would never reload; marking
    // kStorages2 loads both.
    if (page[kStorages1]->touched) page[kStorages2]->touched = true;
    // One snapshot of the document serves every reload.
    const SettingsValue v = ShownValue();
    for (int i : kLoadOrder)
        if (page[i]->touched) LoadPage(i, v);
    shared.joystickChanged = false;
    controls->ShowJoystickTypes();
    ClearTouched();
}

void TFormSettings::ClearTouched() {
    for (TSettingsPage* p : page) p->touched = false;
}

SettingsValue TFormSettings::ShownValue() { return ShownSettings(ConfigRoot); }

void TFormSettings::LoadPage(int index) { LoadPage(index, ShownValue()); }

void TFormSettings::LoadPage(int index, const SettingsValue& v) {
    if (index < 0 || index >= kPageCount) return;
    // Either storage index loads both, Storages2 first.
    if (index == kStorages1 || index == kStorages2) {
        storages2->Load(v);
        storages1->Load(v);
        return;
    }
    page[index]->Load(v);
}

void TFormSettings::LoadAllPages() {
    // The devices claim their connectors again from what the document says.
    shared.connectors.Clear();
    const SettingsValue v = ShownValue();
    for (int i : kLoadOrder) LoadPage(i, v);
    shared.joystickChanged = false;
    controls->ShowJoystickTypes();
}

void TFormSettings::LoadPagesOnce() {
    if (pagesLoaded) return;
    // Set before loading; LoadOnNextShow clears it to force a full reload.
    pagesLoaded = true;
    LoadAllPages();
    // A package the Model page showed is no choice of the user's.
    shared.flags = SettingsFlags();
    // The full load does not count as pages the user saw.
    ClearTouched();
}

void TFormSettings::TabModelShow() { LoadPage(kModel); }
void TFormSettings::TabRomPackagesShow() { LoadPage(kRomPackages); }
// Loads both storage pages.
void TFormSettings::TabStoragesShow() { LoadPage(kStorages2); }

// ---- model and sound for the main window -------------------------------------

int TFormSettings::SelectedModel() const { return model->SelectedModel(); }

void TFormSettings::SetMute(bool mute) { sound->SetMute(mute); }

bool TFormSettings::Muted() const { return sound->Muted(); }

// ---- OK --------------------------------------------------------------------

SettingsValue TFormSettings::PagesValue() const {
    // Starts from the stored value, so fields no page reads keep their stored values; pages read
    // in page order, and a later page wins on a field two pages write.
    SettingsValue v = StoredSettings(ConfigRoot);
    for (const TSettingsPage* p : page) p->Read(v);
    return v;
}

void TFormSettings::BtnOkClick() {
    // Pages never loaded would otherwise be read from their blank controls.
    LoadPagesOnce();  // never the controls of pages that did not load
    if (joystickRowsWriter) joystickRowsWriter();
    written = PagesValue();
    WriteMachineSettings(ConfigRoot, written.machine);
    StoreShellSettings(written.shell);
    // What was written is what the pages show now: a module with no package
    // came out, and every path is stored.
    const MachineSettings& m = written.machine;
    // A module checked with no package was written as not inserted, so the box is cleared to
    // match.
    if (!m.model.models[size_t(model->SelectedModel())].romModuleInserted) model->UncheckInsertRm();
    if (!m.raom.inserted) storages2->UncheckRaom();
    // Every path edit on every page now counts as holding the written path, not a user entry.
    for (setpage::PathLineEdit* e : findChildren<setpage::PathLineEdit*>()) {
        e->stored = setpage::WrittenPath(e);
        e->userSet = false;
    }
    // Each page keeps what was written, so Cancel on the next opening can go back to it.
    for (TSettingsPage* p : page) p->KeepWritten(written);
    // The picks are used up; one of the ROM module waits on a model without it.
    if (Capabilities(model->SelectedModel()).romModule) shared.flags.romModulePackage = false;
    // These flags and the joystick change are cleared so the next OK does not report them again.
    shared.flags.raom = false;
    shared.joystickChanged = false;
    ClearTouched();
}
