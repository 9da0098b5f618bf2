/*
 * Builds the page where ROM packages are put together from .rmm files, saved under a name and
 * deleted. The page keeps its own copy of the packages, their names and the file list of the
 * package on show. Choosing a package in the combo loads its list. Adding or removing a file
 * changes only that list and marks it edited. Save and delete instead read the machine settings
 * stored under ConfigRoot, change them, write them back at once, refresh the copy, rebuild the
 * combo and emit PackagesChanged. The loading flag keeps combo changes made by the code from
 * re-running the button logic.
 */
#include "shell/settings/pages/PageRomPackages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/Config.h"
#include "common/Lang.h"
#include "common/LastFolders.h"
#include "common/Paths.h"
#include "shell/settings/pages/PageShared.h"
#include "shell/settings/pages/PageWidgets.h"
#include "ui/ListColumns.h"

using namespace setpage;

TPageRomPackages::TPageRomPackages(PageShared& with)
    : TSettingsPage(with, "TabRomPackages", "ROM moduly", "Nastavenie ROM modulu...") {
    auto* col = new QVBoxLayout(this);
    QGroupBox* gb = Group(this, "GbRomPackages", "ROM balíčky");
    auto* g = new QVBoxLayout(gb);
    QLabel* l1 = Label(gb, "LblRmiPkg1",
                       "ROM balíčky predstavujú zoskupenie súborov (*.rmm), ktoré spolu tvoria obsah ROM Modulu "
                       "alebo RAOM Modulu.");
    QLabel* l2 = Label(gb, "LblRmiPkg2",
                       "Stĺpec \"ROM x\", v zozname súborov v balíčku, určuje parameter tohto príkazu v BASIC G. "
                       "Pred lomítkom je hodnota pre modely -1, -2 a -2A a za lomítkom je hodnota pre model -3.");
    l1->setWordWrap(true);
    l2->setWordWrap(true);
    g->addWidget(l1);
    g->addWidget(l2);
    auto* row = new QHBoxLayout;
    row->addWidget(Label(gb, "LblRomPackage", "Rom balíček:"));
    cbRomPackage = Named(new QComboBox(gb), "CbRomPackage");
    // Editable with NoInsert: the typed text is the name Save uses, and typing never adds an item
    // to the list.
    cbRomPackage->setEditable(true);
    cbRomPackage->setInsertPolicy(QComboBox::NoInsert);
    cbRomPackage->setProperty("dynamicItems", true);
    // activated is emitted only when the user picks an item, so Load, Follow, save and delete call
    // CbRomPackageSelect themselves after changing the combo.
    connect(cbRomPackage, qOverload<int>(&QComboBox::activated), this, [this] { CbRomPackageSelect(); });
    // Fill and Follow set loading, so text changes they cause do not recompute the Save and Delete
    // buttons.
    connect(cbRomPackage, &QComboBox::editTextChanged, this, [this] {
        if (!loading) CbRomPackageChange();
    });
    row->addWidget(cbRomPackage, 1);
    sbRomPackageSave = SpeedButton(gb, "SbRomPackageSave", "Uložiť balíček", ControlPictures::Command::Save);
    sbRomPackageDel = SpeedButton(gb, "SbRomPackageDel", "Zmazať balíček", ControlPictures::Command::Delete);
    connect(sbRomPackageSave, &QToolButton::clicked, this, [this] { SbRomPackageSaveClick(); });
    connect(sbRomPackageDel, &QToolButton::clicked, this, [this] { SbRomPackageDelClick(); });
    row->addWidget(sbRomPackageSave);
    row->addWidget(sbRomPackageDel);
    g->addLayout(row);
    auto* list = new QHBoxLayout;
    lvRomFileList = Named(new QTreeWidget(gb), "LvRomFileList");
    lvRomFileList->setColumnCount(4);
    lvRomFileList->setHeaderLabels({U("ROM súbor"), U("Adresa"), U("Veľkosť [kB]"), U("ROM x")});
    lvRomFileList->setRootIsDecorated(false);
    lvRomFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The file column takes the room the others leave.
    lvRomFileList->header()->setStretchLastSection(false);
    lvRomFileList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Fitted here and again on each show, since the headings and font can change between shows.
    FitColumns();
    // Removing a file needs a selected row.
    connect(lvRomFileList, &QTreeWidget::itemSelectionChanged, this,
            [this] { sbRomFileDel->setEnabled(!lvRomFileList->selectedItems().isEmpty()); });
    list->addWidget(lvRomFileList, 1);
    auto* buttons = new QVBoxLayout;
    sbRomFileAdd = SpeedButton(gb, "SbRomFileAdd", "Pridať do balíčka", ControlPictures::Command::Add);
    sbRomFileDel = SpeedButton(gb, "SbRomFileDel", "Odstrániť z balíčka", ControlPictures::Command::Remove);
    connect(sbRomFileAdd, &QToolButton::clicked, this, [this] { SbRomFileAddClick(); });
    connect(sbRomFileDel, &QToolButton::clicked, this, [this] { SbRomFileDelClick(); });
    buttons->addWidget(sbRomFileAdd);
    buttons->addWidget(sbRomFileDel);
    buttons->addStretch(1);
    list->addLayout(buttons);
    g->addLayout(list, 1);
    col->addWidget(gb, 1);
    auto* hidden = Named(new QCheckBox(this), "CheckResetOnChange");
    hidden->hide();
}

void TPageRomPackages::showEvent(QShowEvent* event) {
    FitColumns();  // the headings and the font of the language
    TSettingsPage::showEvent(event);
}

void TPageRomPackages::FitColumns() {
    // Addresses have six hex digits (up to 03FC00h, the last of 256 kB),
    // sizes up to seven digits (2097152 kB for a file of 2 GB, shown though
    // too big), ROM x one digit or "-" before the slash and up to two after
    // (" 6 / 5", " - / 21"); the file column shows at least its heading.
    using ListColumns::WidestChar;
    const QFontMetrics fm(lvRomFileList->font());
    const QChar hex = WidestChar(fm, "0123456789ABCDEF"), digit = WidestChar(fm, "0123456789");
    const QChar romX = WidestChar(fm, "0123456789-");
    // Starts from the width the file heading needs and adds the width each FitColumn call returns
    // for its sample text.
    int total = lvRomFileList->header()->sectionSizeHint(0);
    total += ListColumns::FitColumn(lvRomFileList, 1, QString(6, hex) + "h");
    total += ListColumns::FitColumn(lvRomFileList, 2, QString(7, digit));
    total += ListColumns::FitColumn(lvRomFileList, 3, QString(" ") + romX + " / " + romX + romX);
    // The minimum adds both frame edges, a vertical scroll bar's width and two pixels, so all four
    // columns fit beside a scroll bar.
    lvRomFileList->setMinimumWidth(total + 2 * lvRomFileList->frameWidth() +
                                   style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lvRomFileList) + 2);
}

// Clears the file list and rebuilds names from packages, selecting wanted when given. The list
// view is not refilled here, so every caller follows with CbRomPackageSelect.
void TPageRomPackages::Fill(const std::string& wanted) {
    loading = true;
    romFiles.clear();
    names = PackageNames(packages);
    FillPackageCombo(cbRomPackage, names, wanted);
    loading = false;
}

// Nothing is edited after a load; the combo's current package, if any, is shown.
void TPageRomPackages::Load(const SettingsValue& v) {
    packages = v.machine.romPackages;
    romPackageEdited = false;
    Fill("");
    CbRomPackageSelect();
}

// With count -1 the combo is kept. With, for example, 3 names on the model page and 2 in the
// combo, the combo is rebuilt first. The index is then set under loading so the text change does
// not touch the buttons.
void TPageRomPackages::Follow(int index, int count) {
    if (count >= 0 && cbRomPackage->count() != count) Fill("");
    loading = true;
    cbRomPackage->setCurrentIndex(index);
    loading = false;
    CbRomPackageSelect();
}

void TPageRomPackages::CbRomPackageSelect() {
    romFiles.clear();
    const int at = cbRomPackage->currentIndex();
    // An index of -1, or one past the stored packages, leaves the list empty.
    if (at >= 0 && size_t(at) < packages.packages.size()) romFiles = packages.packages[size_t(at)].files;
    FillRomFileListView();
    romPackageEdited = false;
    // The shown list equals the stored package, so there is nothing to save. Delete stays on, and
    // its click handles a blank or unknown name.
    sbRomPackageSave->setEnabled(false);
    sbRomPackageDel->setEnabled(true);
}

void TPageRomPackages::CbRomPackageChange() {
    // The button states come from the typed name, the known names, the edited flag and the number
    // of listed files.
    const PackageButtons b = PackageButtonsFor(S(cbRomPackage->currentText()), names, romPackageEdited,
                                               static_cast<size_t>(lvRomFileList->topLevelItemCount()));
    sbRomPackageSave->setEnabled(b.save);
    sbRomPackageDel->setEnabled(b.del);
}

// Packages are stored when saved or deleted, not at OK.
void TPageRomPackages::SbRomPackageSaveClick() {
    // Works on a fresh read of the stored settings, so only the package change is written, not
    // values edited elsewhere in the dialog.
    MachineSettings stored = ReadMachineSettings(ConfigRoot);
    const std::string name = SavePackage(stored.romPackages, S(cbRomPackage->currentText()), romFiles);
    // An empty name means nothing was saved, and nothing is written.
    if (name.empty()) return;
    WriteMachineSettings(ConfigRoot, stored);
    packages = stored.romPackages;
    emit PackagesChanged(PackageNames(packages));
    // The saved package is reselected, and its stored list replaces the edited one.
    Fill(name);
    CbRomPackageSelect();
}

void TPageRomPackages::SbRomPackageDelClick() {
    MachineSettings stored = ReadMachineSettings(ConfigRoot);
    switch (DeletePackage(stored, S(cbRomPackage->currentText()))) {
        case DeleteResult::Blank:
        // A blank or unknown name has nothing to delete, so Delete is switched off.
        case DeleteResult::NotFound: sbRomPackageDel->setEnabled(false); return;
        case DeleteResult::InUse:
            // A package in use is kept; nothing is written.
            shared.Prompter().Warning(shared.Window(), Text("err.DeletePackage.Title"), Text("err.DeletePackage.Message"));
            return;
        case DeleteResult::Deleted: break;
    }
    WriteMachineSettings(ConfigRoot, stored);
    packages = stored.romPackages;
    // Fill rebuilds names from the new packages before they are emitted.
    Fill("");
    emit PackagesChanged(names);
    CbRomPackageSelect();
}

void TPageRomPackages::SbRomFileAddClick() {
    std::string path;
    // A path left empty makes ChooseFile start in the last ROM folder.
    if (!shared.ChooseFile(false, FileKind::Rom, "text.AddRomFile.Title", "text.AddRomFile.Filter", "rmm", path))
        return;
    // Starts non-zero, so the file is taken only when CheckRomFile sets the status to 0.
    int32_t status = 1;
    const int32_t size = CheckRomFile(path, status);
    if (status != 0) {
        shared.Prompter().Warning(shared.Window(), Text("err.AddRomFile.Title"),
                               Q(LangTextArg(kSection, "err.AddRomFile.Message", path)));
        return;
    }
    // The file is stored relative to the program's paths where possible.
    romFiles.push_back({MakeRelativePath(path), size, 0});
    FillRomFileListView();
    romPackageEdited = true;
    CbRomPackageChange();
    // The edited list no longer matches a stored package, so Delete is off until one is selected
    // again.
    sbRomPackageDel->setEnabled(false);
}

void TPageRomPackages::SbRomFileDelClick() {
    QTreeWidgetItem* item = lvRomFileList->currentItem();
    // A current item alone is not enough; a row must also be selected.
    if (!item || lvRomFileList->selectedItems().isEmpty()) return;
    const int at = lvRomFileList->indexOfTopLevelItem(item);
    // Guards against the view and romFiles being out of step.
    if (at < 0 || at >= static_cast<int>(romFiles.size())) return;
    romFiles.erase(romFiles.begin() + at);
    FillRomFileListView();
    romPackageEdited = true;
    CbRomPackageChange();
    sbRomPackageDel->setEnabled(false);
}

void TPageRomPackages::FillRomFileListView() {
    lvRomFileList->clear();
    const std::vector<RomFileRow> rows = RomFileRows(romFiles);
    // RomFileRows keeps the order of romFiles, so row i takes its tip from romFiles[i].status.
    for (size_t i = 0; i < rows.size(); ++i) {
        const RomFileRow& r = rows[i];
        auto* item = new QTreeWidgetItem(lvRomFileList, {Q(r.file), Q(r.address), Q(r.size), Q(r.romX)});
        item->setTextAlignment(1, Qt::AlignRight);
        item->setTextAlignment(2, Qt::AlignRight);
        item->setTextAlignment(3, Qt::AlignHCenter);
        item->setIcon(0, QIcon(ControlPictures::RomStatusPicture(r.icon)));
        QString tip;
        // The tip's lines are joined by newlines and set on all four columns of the row.
        for (const TipLine& line : RomFileTip(romFiles[i].status)) {
            if (!tip.isEmpty()) tip += QLatin1Char('\n');
            tip += Q(LangTextArgs(kSection, line.key, line.arg1, line.arg2));
        }
        for (int c = 0; c < 4; ++c) item->setToolTip(c, tip);
    }
    // An empty list is disabled. Clearing dropped the selection, so file removal is off as well.
    lvRomFileList->setEnabled(!rows.empty());
    sbRomFileDel->setEnabled(false);
}
