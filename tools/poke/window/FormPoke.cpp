/*
 * Runs a modal dialog where the user builds a list of memory patches (address and value pairs) and
 * text notes, kept in a PokeList that the QListWidget only mirrors. After every change the widget
 * is rebuilt from that list. Check toggles and drag moves in the widget are written back into the
 * list by index, and the rebuilding flag stops the rebuild's own signals from writing back.
 * ReadValues parses the address and value fields and WriteFields shows them again in the current
 * base. OK posts a copy of the list to the machine view and accepts the dialog from the completion
 * callback.
 */
#include "tools/poke/window/FormPoke.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/Config.h"
#include "common/Lang.h"
#include "common/LastFolders.h"
#include "common/Paths.h"
#include "common/TextUtils.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/owner/MachineView.h"
#include "ui/WindowPlacement.h"

namespace {

// Each row stores the index of its PokeList entry under this role, so a check-state change can be
// mapped back to that entry.
constexpr int kItemIndexRole = Qt::UserRole + 1;

// With autoDefault off, focusing a button does not make it the dialog's default, so Enter in a
// field presses no button.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TFormPoke::TFormPoke(QWidget* parent) : QDialog(parent) {
    setObjectName("FormPoke");
    setWindowTitle(QString::fromUtf8("Poke"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    auto* lblAddress = new QLabel(QString::fromUtf8("Adresa:"), this);
    lblAddress->setObjectName("LblAddress");
    auto* lblValue = new QLabel(QString::fromUtf8("Hodnota:"), this);
    lblValue->setObjectName("LblValue");
    meAddress = new QLineEdit(this);
    meAddress->setObjectName("MeAddress");
    meValue = new QLineEdit(this);
    meValue->setObjectName("MeValue");
    checkHex = new QCheckBox(QString::fromUtf8("Hexa hodnoty"), this);
    checkHex->setObjectName("CheckHex");
    // Starts checked to match the initial hexShown value of true.
    checkHex->setChecked(true);
    checkRemap = new QCheckBox(QString::fromUtf8("Preadresovať 0Cxxxh"), this);
    checkRemap->setObjectName("CheckRemap");
    btnAdd = MakeButton(this, "BtnAdd", "Pridať");
    btnInsert = MakeButton(this, "BtnInsert", "Vložiť");
    fields->addWidget(lblAddress, 0, 0);
    fields->addWidget(meAddress, 0, 1);
    fields->addWidget(lblValue, 0, 2);
    fields->addWidget(meValue, 0, 3);
    fields->addWidget(btnAdd, 0, 4);
    fields->addWidget(btnInsert, 0, 5);
    fields->addWidget(checkHex, 1, 0, 1, 2);
    fields->addWidget(checkRemap, 1, 2, 1, 4);
    auto* lblNote = new QLabel(QString::fromUtf8("Poznámka:"), this);
    lblNote->setObjectName("LblNote");
    editNote = new QLineEdit(this);
    editNote->setObjectName("EditNote");
    btnAddNote = MakeButton(this, "BtnAddNote", "Pridať");
    btnInsertNote = MakeButton(this, "BtnInsertNote", "Vložiť");
    fields->addWidget(lblNote, 2, 0);
    fields->addWidget(editNote, 2, 1, 1, 3);
    fields->addWidget(btnAddNote, 2, 4);
    fields->addWidget(btnInsertNote, 2, 5);
    layout->addLayout(fields);

    clbPokeList = new QListWidget(this);
    clbPokeList->setObjectName("ClbPokeList");
    // Rows can be reordered by dragging; the rowsMoved handler below repeats each move in the
    // list.
    clbPokeList->setDragDropMode(QAbstractItemView::InternalMove);
    clbPokeList->setMinimumHeight(180);
    layout->addWidget(clbPokeList);

    auto* buttons = new QHBoxLayout;
    btnDelete = MakeButton(this, "BtnDelete", "Zmazať");
    btnClear = MakeButton(this, "BtnClear", "Vymazať všetko");
    btnSavePoke = MakeButton(this, "BtnSavePoke", "Uložiť...");
    btnLoadPoke = MakeButton(this, "BtnLoadPoke", "Načítať...");
    btnOK = MakeButton(this, "BtnOK", "OK");
    btnCancel = MakeButton(this, "BtnCancel", "Zrušiť");
    for (QPushButton* b : {btnDelete, btnClear, btnSavePoke, btnLoadPoke}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(false); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { BtnAddClick(true); });
    connect(btnAddNote, &QPushButton::clicked, this, [this] { BtnAddNoteClick(false); });
    connect(btnInsertNote, &QPushButton::clicked, this, [this] { BtnAddNoteClick(true); });
    connect(btnDelete, &QPushButton::clicked, this, &TFormPoke::BtnDeleteClick);
    connect(btnClear, &QPushButton::clicked, this, &TFormPoke::BtnClearClick);
    connect(btnSavePoke, &QPushButton::clicked, this, &TFormPoke::BtnSavePokeClick);
    connect(btnLoadPoke, &QPushButton::clicked, this, &TFormPoke::BtnLoadPokeClick);
    connect(btnOK, &QPushButton::clicked, this, &TFormPoke::BtnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(checkHex, &QCheckBox::clicked, this, [this] { CheckHexClick(true); });
    connect(clbPokeList, &QListWidget::itemSelectionChanged, this, &TFormPoke::UpdateButtons);
    // itemChanged also fires for every setCheckState call made while RebuildList runs, so those
    // calls are ignored here.
    connect(clbPokeList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (rebuilding) return;
        list.SetChecked(item->data(kItemIndexRole).toInt(), item->checkState() == Qt::Checked);
        UpdateButtons();
    });
    connect(clbPokeList, &QListWidget::itemDoubleClicked, this, [this] { ClbPokeListDblClick(); });
    connect(clbPokeList->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                if (rebuilding) return;
                // The destination row Qt reports counts the moved row still in place. When moving
                // down, the row ends one place higher: dragging row 1 below row 3 reports 4 and
                // becomes MoveEntry(1, 3).
                MoveEntry(from, to > from ? to - 1 : to);
            });

    // Sets the input masks and field texts for the initial base without reading the fields or
    // rebuilding the list.
    CheckHexClick(false);
    UpdateButtons();
}

TFormPoke::~TFormPoke() {
    // The position is saved only if the dialog has been shown, because before that x() and y()
    // were never placed.
    if (!firstShow) {
        pugi::xml_node s = ConfigSectionForWrite("Poke");
        WriteAttrInt(s, "x", x());
        WriteAttrInt(s, "y", y());
    }
}

QString TFormPoke::Text(const char* key) const {
    return QString::fromStdString(LangText("FormPoke", key));
}

// No view counts as model -1. A different model clears the list and zeroes both fields, while the
// same model keeps the list.
void TFormPoke::SetTarget(MachineView* newView) {
    const int newModel = newView ? newView->Model() : -1;
    if (newModel != model) {
        list.Clear();
        address = 0;
        value = 0;
        RebuildList();
        WriteFields();
    }
    model = newModel;
    view = newView;
}

void TFormPoke::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormPoke::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    place.Closed(this);
}

void TFormPoke::FormShow() {
    // Over the main window where it is now.
    place.Open(this, ConfigSection("Poke"));
    firstShow = false;
    // Remapping is offered only when the current model's capabilities allow it.
    checkRemap->setEnabled(Capabilities(model).remap);
    WriteFields();
    UpdateButtons();
    meAddress->setFocus();
}

// Both fields are always parsed. An out-of-range result becomes 0, and focus goes to the first bad
// field. In decimal, address 70000 fails the 0xFFFF limit and value 300 fails the 255 limit.
bool TFormPoke::ReadValues(bool hex, bool showMessage) {
    bool good = true;
    address = ParseNumber(meAddress->displayText().toStdString(), hex);
    if (address < 0 || address > 0xFFFF) {
        address = 0;
        meAddress->setFocus();
        good = false;
    }
    value = ParseNumber(meValue->displayText().toStdString(), hex);
    if (good && (value < 0 || value > 255)) {
        value = 0;
        meValue->setFocus();
        good = false;
    } else if (value < 0 || value > 255) {
        value = 0;
    }
    if (!good && showMessage) prompts->Warning(this, Text("err.Values.Title"), Text("err.Values.Message"));
    return good;
}

void TFormPoke::WriteFields() {
    const bool hex = checkHex->isChecked();
    meAddress->setText(QString::fromStdString(FormatNumber(address, true, true, hex, false, true)));
    meValue->setText(QString::fromStdString(FormatNumber(value, false, true, hex, false, true)));
}

void TFormPoke::CheckHexClick(bool byUser) {
    // The fields are read in the base they were shown in (hexShown, not the new state), so the
    // number is converted rather than misread. For example, "#0010" is read as 16 and then shown
    // as "00016".
    if (byUser) ReadValues(hexShown, false);
    hexShown = checkHex->isChecked();
    // Upper case, "#" and up to four (two) characters; blanks show as 0.
    meAddress->setInputMask(hexShown ? ">\\#nnnn;0" : "00000;0");
    meValue->setInputMask(hexShown ? ">\\#nn;0" : "000;0");
    WriteFields();
    if (byUser) {
        // Entry texts are also redrawn in the new base, and only for a user click.
        list.RefreshTexts(hexShown);
        RebuildList();
    }
}

// Returns the lowest selected row, or -1 if there is no selection; insert actions place new
// entries at this row.
int TFormPoke::SelectedRow() const {
    const QList<QListWidgetItem*> sel = clbPokeList->selectedItems();
    int row = -1;
    for (QListWidgetItem* item : sel) {
        const int r = clbPokeList->row(item);
        if (row < 0 || r < row) row = r;
    }
    return row;
}

// Notes are bold, carry their text as a tooltip and are not checkable; patches get a checkbox from
// their checked state. The flag mutes the itemChanged handler for the whole rebuild.
void TFormPoke::RebuildList() {
    rebuilding = true;
    clbPokeList->clear();
    QFont noteFont = clbPokeList->font();
    noteFont.setBold(true);
    for (int i = 0; i < list.Count(); ++i) {
        const PokeItem& p = list.At(i);
        auto* item = new QListWidgetItem(QString::fromStdString(p.text), clbPokeList);
        item->setData(kItemIndexRole, i);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                              Qt::ItemIsDropEnabled;
        if (p.IsNote()) {
            item->setFont(noteFont);
            item->setToolTip(QString::fromStdString(p.text));
        } else {
            flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(p.checked ? Qt::Checked : Qt::Unchecked);
        }
        item->setFlags(flags);
    }
    rebuilding = false;
}

void TFormPoke::UpdateButtons() {
    const bool selected = SelectedRow() >= 0;
    // OK needs at least one checked patch, and Insert and Delete need a selection.
    btnOK->setEnabled(list.AnyItemChecked());
    btnInsert->setEnabled(selected);
    btnInsertNote->setEnabled(selected);
    btnDelete->setEnabled(selected);
    btnSavePoke->setEnabled(!list.Empty());
    btnClear->setEnabled(!list.Empty());
}

void TFormPoke::BtnAddClick(bool insert) {
    if (!ReadValues(checkHex->isChecked(), true)) return;
    // A remap checkbox that is checked but disabled, because the model does not allow it, is
    // ignored.
    const bool remap = checkRemap->isEnabled() && checkRemap->isChecked();
    // The lowest selected row is passed as the position when inserting, and -1 otherwise.
    list.AddPoke(address, value, remap, checkHex->isChecked(), insert ? SelectedRow() : -1);
    RebuildList();
    UpdateButtons();
    meAddress->setFocus();
}

void TFormPoke::BtnAddNoteClick(bool insert) {
    // An empty note is not added.
    if (editNote->text().isEmpty()) return;
    list.AddNote(editNote->text().toStdString(), insert ? SelectedRow() : -1);
    RebuildList();
    UpdateButtons();
    meAddress->setFocus();
}

void TFormPoke::BtnDeleteClick() {
    const int row = SelectedRow();
    if (row < 0) return;
    list.Delete(row);
    RebuildList();
    UpdateButtons();
}

void TFormPoke::BtnClearClick() {
    list.Clear();
    RebuildList();
    UpdateButtons();
}

void TFormPoke::ClbPokeListDblClick() {
    list.ToggleGroup(SelectedRow());
    RebuildList();
    UpdateButtons();
}

void TFormPoke::MoveEntry(int from, int to) {
    list.Move(from, to);
    RebuildList();
    UpdateButtons();
}

void TFormPoke::BtnOKClick() {
    // With no target or no checked patch, the dialog just closes. Otherwise the lambda captures a
    // copy of the list and the model, so the queued work does not depend on the dialog's later
    // state.
    if (!view || !list.AnyItemChecked()) {
        accept();
        return;
    }
    // Written on the emulation thread; the dialog closes on the answer, so
    // that the machine runs again only with the patches in place.
    view->PostChange([items = list, m = model](MachineAccess& machine) { items.Apply(machine.memory, m); },
                     [this] { accept(); });
}

void TFormPoke::BtnSavePokeClick() {
    // The dialog starts in the last folder used for poke lists. The chosen path is recorded even
    // if writing then fails.
    std::string path = StartFolder(FileKind::PokeList);
    const bool chosen = prompts->SaveFile(LangText("FormPoke", "text.SaveDlg.Title"),
                                          LangText("FormPoke", "text.SaveDlg.Filter"), "", true, path);
    if (!chosen) return;
    NoteFile(FileKind::PokeList, path);
    if (!list.Save(path)) prompts->Warning(this, Text("err.Create.Title"), Text("err.Create.Message"));
}

void TFormPoke::BtnLoadPokeClick() {
    std::string path = StartFolder(FileKind::PokeList);
    const bool chosen = prompts->OpenFile(LangText("FormPoke", "text.OpenDlg.Title"),
                                          LangText("FormPoke", "text.OpenDlg.Filter"), "", path);
    if (!chosen) return;
    NoteFile(FileKind::PokeList, path);
    const PokeLoadResult r = list.Load(path, checkHex->isChecked());
    // A file that cannot be opened leaves the list and widget as they were. A bad line still
    // rebuilds the list and reports that line's number.
    if (r.result == PokeLoadResult::CannotOpen) {
        prompts->Warning(this, Text("err.OpenPoke1.Title"), Text("err.OpenPoke1.Message"));
        return;
    }
    RebuildList();
    clbPokeList->clearSelection();
    if (r.result == PokeLoadResult::BadLine) {
        prompts->Warning(
            this, Text("err.OpenPoke2.Title"),
            QString::fromStdString(LangTextArg("FormPoke", "err.OpenPoke2.Message", std::to_string(r.badLine))));
    }
    UpdateButtons();
    // These buttons are forced off after UpdateButtons, so OK stays disabled until the next change
    // runs UpdateButtons again.
    btnOK->setEnabled(false);
    btnInsert->setEnabled(false);
    btnInsertNote->setEnabled(false);
    btnDelete->setEnabled(false);
    meAddress->setFocus();
}
