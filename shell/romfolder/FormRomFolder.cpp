/*
 * Scans the cleaned folder against the table and plans, from the document as it is when the dialog
 * opens, what OK would change. The list is then filled with one tree item per plan row, kept in
 * items at the same index as plan.rows. PlugToggled keeps at most one checked plug box per model.
 * On OK, accept reads the settings from the document, applies the plan with the checked rows,
 * writes the result back and keeps before, now and changed for the caller. Cancel goes to
 * QDialog::reject, and no other code here writes the document.
 */
#include "shell/romfolder/FormRomFolder.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/ConfigDocument.h"
#include "common/IniFile.h"
#include "common/Lang.h"
#include "common/Startup.h"
#include "machine/owner/MachineBuilder.h"
#include "machine/owner/MachineSettings.h"
#include "shell/settings/pages/PageModel.h"
#include "ui/LangWindows.h"

namespace {

// The language-file section of this window's texts; Fill also hands it to LoadRomNameTexts for the
// ROM names.
const char* const kSection = "FormRomFolder";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Everything after the last '/', or the whole path when there is none: "/roms/basic.rmm" gives
// "basic.rmm". Only '/' counts as a separator.
QString FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return Q(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

// The folder is normalised with QDir::cleanPath before anything uses it, so "/roms/./x/" is both
// shown and scanned as "/roms/x". Build runs first because translation and Fill both work on
// widgets it creates.
TFormRomFolder::TFormRomFolder(QWidget* parent, const std::string& folderPath, const std::vector<KnownRom>& table,
                               ConfigDocument& document)
    : QDialog(parent), doc(document), folder(QDir::cleanPath(Q(folderPath)).toStdString()) {
    setObjectName("FormRomFolder");
    setWindowTitle(QStringLiteral("ROM folder"));
    setModal(true);
    Build();
    // Translation is applied only when a language file is loaded; otherwise the English captions
    // set in Build stay.
    if (const IniFile* ini = LangIni()) TranslateWindows(*ini, {this});
    // The plan is taken from the document at construction; accept later applies it to settings
    // read again from the document.
    plan = PlanRomFolder(ScanRomFolder(folder, table), doc.Root());
    Fill();
}

void TFormRomFolder::Build() {
    auto* col = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lblFolder = Named(new QLabel(QStringLiteral("Folder:"), this), "LblFolder");
    editFolder = Named(new QLineEdit(Q(folder), this), "EditFolder");
    editFolder->setReadOnly(true);
    editFolder->setProperty("dynamicText", true);
    top->addWidget(lblFolder);
    top->addWidget(editFolder, 1);
    col->addLayout(top);

    // Rows cannot be selected; the only thing the user changes in the list is the plug column's
    // check boxes.
    lvRomFolder = Named(new QTreeWidget(this), "LvRomFolder");
    lvRomFolder->setRootIsDecorated(false);
    lvRomFolder->setColumnCount(kColCount);
    lvRomFolder->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Recognised as"),
                                  QStringLiteral("What OK does"), QStringLiteral("ROM module")});
    lvRomFolder->header()->setStretchLastSection(true);
    lvRomFolder->setSelectionMode(QAbstractItemView::NoSelection);
    // itemChanged also fires for text and check-state changes made by code, so Fill and
    // PlugToggled block the list's signals around their own edits.
    connect(lvRomFolder, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { PlugToggled(item, column); });
    col->addWidget(lvRomFolder, 1);

    lblSummary = Named(new QLabel(this), "LblSummary");
    lblSummary->setProperty("dynamicText", true);
    lblSummary->setWordWrap(true);
    col->addWidget(lblSummary);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = Named(new QPushButton(QStringLiteral("OK"), this), "BtnOk");
    btnOk->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "BtnCancel");
    connect(btnOk, &QPushButton::clicked, this, &TFormRomFolder::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TFormRomFolder::reject);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    col->addLayout(buttons);
    resize(860, 420);
}

// An empty lookup result falls back to the English text, so a language file cannot blank a caption
// by leaving a key empty.
QString TFormRomFolder::Text(const char* key, const char* english) const {
    const std::string t = LangText(kSection, key);
    return t.empty() ? QString::fromUtf8(english) : Q(t);
}

// An index past the list gives nullptr instead of reading out of range.
QTreeWidgetItem* TFormRomFolder::Row(size_t i) const { return i < items.size() ? items[i] : nullptr; }

// Rebuilds the list and items from plan. Signals stay blocked while rows are made, so
// setCheckState never reaches PlugToggled while items is only partly filled.
void TFormRomFolder::Fill() {
    using Kind = RomFolderRow::Kind;
    const RomNameTexts names = LoadRomNameTexts(kSection);
    lvRomFolder->blockSignals(true);
    lvRomFolder->clear();
    items.clear();
    for (const RomFolderRow& r : plan.rows) {
        auto* item = new QTreeWidgetItem(lvRomFolder);
        // Rows start enabled but not checkable; only rows with plugOffered get a check box further
        // down.
        item->setFlags(Qt::ItemIsEnabled);
        item->setText(kColFile, FileName(r.path));
        item->setToolTip(kColFile, Q(r.path));
        const QString model = TPageModel::ModelCaption(r.model);
        QString recognised, action;
        // The first switch fills "Recognised as": the unknown text, the reason a file was skipped
        // (its action is then "not read"), or for every other kind the ROM's display name with the
        // model caption.
        switch (r.kind) {
            case Kind::Unknown: recognised = Q(names.unknown); break;
            case Kind::Skipped:
                switch (r.skip) {
                    case RomSkipReason::LinkOutside:
                        recognised = Text("text.Skip.LinkOutside", "a link that leads out of the folder");
                        break;
                    case RomSkipReason::SpecialFile:
                        recognised = Text("text.Skip.SpecialFile", "not a regular file");
                        break;
                    case RomSkipReason::SubFolder: recognised = Text("text.Skip.SubFolder", "a folder"); break;
                    case RomSkipReason::WrongSize:
                        recognised = Text("text.Skip.WrongSize", "a size no ROM has");
                        break;
                    case RomSkipReason::Unreadable:
                        recognised = Text("text.Skip.Unreadable", "cannot be read");
                        break;
                }
                action = Text("text.Do.NotRead", "not read");
                break;
            default: recognised = Q(RomDisplayName(r.rom, model.toStdString(), names)); break;
        }
        // The second switch fills the action. Unknown rows are left empty, and skipped rows keep
        // "not read" through the default branch.
        switch (r.kind) {
            case Kind::Monitor: action = Text("text.Do.Monitor", "becomes the monitor ROM of %1").replace("%1", model); break;
            case Kind::MonitorSame:
                action = Text("text.Do.MonitorSame", "already the monitor ROM of %1").replace("%1", model);
                break;
            case Kind::MonitorSize: {
                // A zero from MonitorRomKb shows the range text instead of a single size. For
                // example, 8 gives "8 KB needed".
                const int kb = MachineBuilder::MonitorRomKb(r.model);
                const QString need = kb ? Text("text.Size.Kb", "%1 KB").replace("%1", QString::number(kb))
                                        : Text("text.Size.Range", "4 to 16 KB");
                action = Text("text.Do.MonitorSize", "not set: wrong size for %1 (%2 needed)")
                             .replace("%1", model)
                             .replace("%2", need);
                break;
            }
            case Kind::MonitorSpare:
                action = Text("text.Do.MonitorSpare", "not used: another file is taken for %1").replace("%1", model);
                break;
            // The package text depends on whether the planned name already held exactly this file
            // in the document.
            case Kind::Module:
                action = (r.packageExists ? Text("text.Do.PackageThere", "ROM package \"%1\" already there")
                                          : Text("text.Do.PackageNew", "ROM package \"%1\" created"))
                             .replace("%1", Q(r.package));
                break;
            case Kind::ModuleBad:
                action = Text("text.Do.ModuleBad", "not used: not a ROM-module image (*.rmm, 1 to 32 KB in whole KB)");
                break;
            case Kind::ModuleSpare: action = Text("text.Do.ModuleSpare", "not used: a copy of another file"); break;
            case Kind::Unstorable:
                action = Text("text.Do.Unstorable", "not used: the configuration cannot hold this file name");
                break;
            case Kind::Known: action = Text("text.Do.Known", "not used"); break;
            default: break;
        }
        item->setText(kColRecognised, recognised);
        item->setText(kColAction, action);
        item->setToolTip(kColAction, action);
        // The box starts as plugDefault. The tip names the package plugged in now, but only when
        // it is not this row's own package.
        if (r.plugOffered) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setText(kColPlug, Text("text.Plug", "plug into %1's ROM module").replace("%1", model));
            item->setCheckState(kColPlug, r.plugDefault ? Qt::Checked : Qt::Unchecked);
            if (!r.pluggedNow.empty() && r.pluggedNow != r.package)
                item->setToolTip(kColPlug, Text("text.Plug.Now", "now plugged in: \"%1\"").replace("%1", Q(r.pluggedNow)));
        }
        items.push_back(item);
    }
    lvRomFolder->blockSignals(false);
    // Columns are sized only after signals are on again and every row holds its final texts.
    for (int c = 0; c < kColCount; ++c) lvRomFolder->resizeColumnToContents(c);
    // A long reason keeps room for the check boxes; its tip shows it whole.
    if (lvRomFolder->columnWidth(kColAction) > 380) lvRomFolder->setColumnWidth(kColAction, 380);

    // Only the first matching case is shown: an unread folder, an empty folder, nothing to do,
    // then a model switch. A folder that has work but needs no switch leaves the text empty, and
    // the label is hidden.
    QString summary;
    if (!plan.folderRead)
        summary = Text("text.Summary.Unread", "The folder cannot be read.");
    else if (plan.rows.empty())
        summary = Text("text.Summary.Empty", "The folder holds no files.");
    else if (!plan.HasWork())
        summary = Text("text.Summary.Nothing", "Nothing here changes the settings.");
    else if (plan.switchModel >= 0)
        summary = Text("text.Summary.Switch", "%1 has no monitor ROM: OK makes %2 the current model.")
                      .replace("%1", TPageModel::ModelCaption(plan.currentModel))
                      .replace("%2", TPageModel::ModelCaption(plan.switchModel));
    lblSummary->setText(summary);
    lblSummary->setVisible(!summary.isEmpty());
}

// Only a newly checked plug box acts; unchecking changes nothing else. The row's model is found
// through its index in items, which matches plan.rows. Every other offered row of that model is
// then unchecked, with signals blocked so those changes do not call back in here.
void TFormRomFolder::PlugToggled(QTreeWidgetItem* item, int column) {
    if (column != kColPlug || item->checkState(kColPlug) != Qt::Checked) return;
    // One package per model's module: checking one clears the others of that model.
    int model = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) model = plan.rows[i].model;
    lvRomFolder->blockSignals(true);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] != item && plan.rows[i].plugOffered && plan.rows[i].model == model)
            items[i]->setCheckState(kColPlug, Qt::Unchecked);
    lvRomFolder->blockSignals(false);
}

// plug is sized to plan.rows; a row counts only when it offers a plug and its box is checked.
void TFormRomFolder::accept() {
    std::vector<bool> plug(plan.rows.size(), false);
    for (size_t i = 0; i < items.size() && i < plug.size(); ++i)
        plug[i] = plan.rows[i].plugOffered && items[i]->checkState(kColPlug) == Qt::Checked;
    // A new value, written by the one writer.
    before = ReadMachineSettings(doc.Root(), JoyDevices.get());
    // before stays as it was read, for the caller to compare; the plan is applied only to now and
    // to the document root.
    now = before;
    changed = ApplyRomFolderPlan(doc.Root(), plan, plug, now);
    // The settings are written even when changed is false.
    WriteMachineSettings(doc.Root(), now);
    QDialog::accept();
}
