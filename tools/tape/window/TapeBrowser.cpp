/*
 * Tool window that shows and edits the blocks of the tape held by the member deck, and serves as
 * that deck's user interface: the deck calls back through the TapeDeckUi methods to ask for file
 * names and answers, report errors and progress, and announce changes. Each button and menu action
 * calls the deck and then FillListView, which rebuilds the list from a copy of the deck's blocks,
 * so that row i is block i. It keeps the cursor and selection by row and ends in RefreshButtons,
 * which sets which controls are enabled. Stored placement and switches are applied once, by
 * RunFirstShow; a timer then fits the height once the window manager has framed the window. An
 * event filter on the child widgets gives the window's own keys first call and hands machine keys
 * over to the main window.
 */
#include "tools/tape/window/TapeBrowser.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/Config.h"
#include "common/Files.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "common/RecentFiles.h"
#include "machine/owner/MachineOwner.h"
#include "tools/tape/HeaderRules.h"
#include "tools/tape/window/EditTapeHeader.h"
#include "tools/tape/window/TapeBrowserText.h"
#include "ui/ControlPictures.h"
#include "ui/ListColumns.h"
#include "ui/WindowPlacement.h"

using namespace tapebrowser;

// Builds every control, wires each one to its handler and reads the stored tape path; the stored
// placement and switches wait for RunFirstShow.
TFormTapeBrowser::TFormTapeBrowser(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("FormTapeBrowser");
    deck.SetUi(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto* tools = new QHBoxLayout;
    column->addLayout(tools);
    using ControlPictures::Command;
    // Every tool button, including those in the play row, is drawn raised only under the mouse and
    // carries its tip and picture.
    auto button = [this](const char* name, const char* hint, const QIcon& icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(QString::fromUtf8(hint));
        b->setIcon(icon);
        b->setAutoRaise(true);
        return b;
    };
    auto picture = [](Command c) { return ControlPictures::CommandIcon(c); };
    SBtnInsertTape = button("SBtnInsertTape", "Vložiť pásku", picture(Command::OpenTape));
    SBtnNewTape = button("SBtnNewTape", "Nová páska", picture(Command::NewTape));
    SBtnEditTape = button("SBtnEditTape", "Upraviť obsah pásky",
                          ControlPictures::TwoStateIcon(Command::EditTape, Command::EditingTape));
    // Checkable so that its pressed state can mirror edit mode, which RefreshButtons copies from
    // the deck on every refresh.
    SBtnEditTape->setCheckable(true);
    SBtnSaveTape = button("SBtnSaveTape", "Uložiť ako...", picture(Command::SaveTape));
    SBtnAdd = button("SBtnAdd", "Pridať...", picture(Command::Add));
    SBtnDelete = button("SBtnDelete", "Odstrániť", picture(Command::Delete));
    SBtnUp = button("SBtnUp", "Posunúť hore", picture(Command::MoveUp));
    SBtnDown = button("SBtnDown", "Posunúť dolu", picture(Command::MoveDown));
    SBtnPopUp = button("SBtnPopUp", "Kontextové menu", picture(Command::Menu));
    // The order of this list is the order of the buttons from the left.
    for (QToolButton* b : {SBtnInsertTape, SBtnNewTape, SBtnEditTape, SBtnSaveTape, SBtnAdd, SBtnDelete, SBtnUp,
                           SBtnDown, SBtnPopUp})
        tools->addWidget(b);
    tools->addStretch();

    // Rows are top-level items only, in block order: row i is block i, and that index is what
    // SelectedRows hands to the deck. Extended selection lets several blocks be deleted or moved
    // at once.
    ListViewTape = new QTreeWidget(this);
    ListViewTape->setObjectName("ListViewTape");
    ListViewTape->setColumnCount(3);
    ListViewTape->setHeaderLabels({QString::fromUtf8("Súbor"), QString::fromUtf8("Začiatok"), QString::fromUtf8("Dĺžka")});
    ListViewTape->setRootIsDecorated(false);
    ListViewTape->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewTape->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewTape->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewTape->header()->setSectionsClickable(false);
    ListViewTape->setColumnWidth(0, 120);
    ListViewTape->setColumnWidth(1, 90);
    ListViewTape->setColumnWidth(2, 90);
    ListViewTape->headerItem()->setTextAlignment(1, Qt::AlignRight);
    ListViewTape->headerItem()->setTextAlignment(2, Qt::AlignRight);
    // The request is answered below by showing PopupMenu at the clicked point.
    ListViewTape->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(ListViewTape, 1);

    auto* play = new QHBoxLayout;
    column->addLayout(play);
    SBtnStop = button("SBtnStop", "Stop", picture(Command::Stop));
    SBtnPlay = button("SBtnPlay", "Stop", picture(Command::Run));
    // The two switches show their picture in colour while on.
    SBtnFlashLoad = button("SBtnFlashLoad", "Rýchle nahrávanie", ControlPictures::ToggleIcon(Command::FastLoading));
    SBtnFlashLoad->setCheckable(true);
    SBtnMonit = button("SBtnMonit", "Odposluch", ControlPictures::ToggleIcon(Command::Monitoring));
    SBtnMonit->setCheckable(true);
    for (QToolButton* b : {SBtnStop, SBtnPlay, SBtnFlashLoad, SBtnMonit}) play->addWidget(b);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setTextVisible(false);
    // A range of 0 to 1 at 0 shows an empty bar until ShowProgress sets the deck's own range.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    play->addWidget(ProgressBar, 1);
    auto* stopRow = new QHBoxLayout;
    column->addLayout(stopRow);
    LblAutoStop = new QLabel("Auto Stop:", this);
    LblAutoStop->setObjectName("LblAutoStop");
    CbAutoStop = new QComboBox(this);
    CbAutoStop->setObjectName("CbAutoStop");
    // The item index is the deck's autoStop value (0, 1 or 2) and also the index into the names
    // SaveSettings stores: off, next-head, cursor.
    CbAutoStop->addItems({QString::fromUtf8("Zastavť  pri dosiahnutí konca pásky"),
                          QString::fromUtf8("Zastaviť na ďalšom hlavičkovom bloku"),
                          QString::fromUtf8("Zastaviť na bloku, na ktorom stojí kurzor")});
    stopRow->addWidget(LblAutoStop);
    stopRow->addWidget(CbAutoStop, 1);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    auto item = [this](const char* name, const char* text) {
        QAction* a = PopupMenu->addAction(QString::fromUtf8(text));
        a->setObjectName(name);
        return a;
    };
    PiAddFileAsHeaderBlock = item("PiAddFileAsHeaderBlock", "Pridať súbor ako hlavičkový blok...");
    PiAddFileAsHeadless = item("PiAddFileAsHeadless", "Pridať súbor ako bezhlavičkový blok...");
    PopupMenu->addSeparator();
    PiEditHead = item("PiEditHead", "Upraviť hlavičku súboru...");
    PiRepairBlockCRC = item("PiRepairBlockCRC", "Opraviť CRC hlavičkového bloku...");
    PopupMenu->addSeparator();
    PiToHeadless = item("PiToHeadless", "Zmeniť na bezhlavičkový blok");
    PiToHeader = item("PiToHeader", "Zmeniť na hlavičkový blok...");
    PopupMenu->addSeparator();
    PiDelSel = item("PiDelSel", "Zmazať vybrané");
    PopupMenu->addSeparator();
    PiSaveAsPTP = item("PiSaveAsPTP", "Uložiť vybrané ako novú PTP pásku...");
    PiSaveAsPmd = item("PiSaveAsPmd", "Uložiť vybrané ako PMD súbor...");
    PiSaveAsRaw = item("PiSaveAsRaw", "Uložiť čisté data bloku...");
    PopupMenu->addSeparator();
    PiSaveAsTxt = item("PiSaveAsTxt", "Uložiť program v BASICu ako textový súbor...");
    PiCreateFromTxt = item("PiCreateFromTxt", "Vytvoriť program v BASICu z textového súboru...");

    connect(SBtnInsertTape, &QToolButton::clicked, this, [this] { SBtnInsertTapeClick(); });
    connect(SBtnNewTape, &QToolButton::clicked, this, [this] { SBtnNewTapeClick(); });
    connect(SBtnEditTape, &QToolButton::clicked, this, [this] { SBtnEditTapeClick(); });
    connect(SBtnSaveTape, &QToolButton::clicked, this, [this] { SBtnSaveTapeClick(); });
    connect(SBtnAdd, &QToolButton::clicked, this, [this] { SBtnAddClick(); });
    connect(SBtnDelete, &QToolButton::clicked, this, [this] { SBtnDeleteClick(); });
    connect(SBtnUp, &QToolButton::clicked, this, [this] { SBtnDownUpClick(false); });
    connect(SBtnDown, &QToolButton::clicked, this, [this] { SBtnDownUpClick(true); });
    // The menu opens near the window's top-left corner, not at the button.
    connect(SBtnPopUp, &QToolButton::clicked, this, [this] {
        PopupMenuPopup();
        PopupMenu->popup(mapToGlobal(QPoint(8, 8)));
    });
    connect(SBtnPlay, &QToolButton::clicked, this, [this] { SBtnPlayClick(); });
    connect(SBtnStop, &QToolButton::clicked, this, [this] { SBtnStopClick(); });
    connect(SBtnFlashLoad, &QToolButton::clicked, this, [this] { SBtnFlashLoadClick(); });
    connect(SBtnMonit, &QToolButton::clicked, this, [this] { SBtnMonitClick(); });
    // The index is -1 when the box holds no current item; the deck then gets 0.
    connect(CbAutoStop, &QComboBox::currentIndexChanged, this, [this](int i) { deck.autoStop = i < 0 ? 0 : i; });
    connect(ListViewTape, &QTreeWidget::itemSelectionChanged, this, [this] { ListViewTapeClick(); });
    connect(ListViewTape, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewTapeDblClick(); });
    connect(ListViewTape, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuPopup();
        PopupMenu->popup(ListViewTape->viewport()->mapToGlobal(at));
    });
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
    connect(PiAddFileAsHeaderBlock, &QAction::triggered, this, [this] { PiAddFileToTapeClick(0); });
    connect(PiAddFileAsHeadless, &QAction::triggered, this, [this] { PiAddFileToTapeClick(1); });
    connect(PiEditHead, &QAction::triggered, this, [this] { PiEditHeadClick(); });
    connect(PiRepairBlockCRC, &QAction::triggered, this, [this] { PiRepairBlockCRCClick(); });
    connect(PiToHeadless, &QAction::triggered, this, [this] { PiToHeadlessClick(); });
    connect(PiToHeader, &QAction::triggered, this, [this] { PiToHeaderClick(); });
    // The menu entry and the tool button share one handler, with its edit-mode and selection
    // checks.
    connect(PiDelSel, &QAction::triggered, this, [this] { SBtnDeleteClick(); });
    connect(PiSaveAsPTP, &QAction::triggered, this, [this] { PiSaveAsClick(TapeLayout::Ptp); });
    connect(PiSaveAsPmd, &QAction::triggered, this, [this] { PiSaveAsClick(TapeLayout::Pmd); });
    connect(PiSaveAsRaw, &QAction::triggered, this, [this] { PiSaveAsRawClick(); });
    connect(PiSaveAsTxt, &QAction::triggered, this, [this] { PiSaveAsTxtClick(); });
    connect(PiCreateFromTxt, &QAction::triggered, this, [this] { PiCreateFromTxtClick(); });

    // Only the children that exist now get the filter; a control made later would pass its keys by
    // eventFilter.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // Each row's picture: the current-block arrow, then the block's state.
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, ListViewTape);
    // Twice as wide as it is high: the left square takes the current-block arrow, the right one
    // the state picture, as RowPicture draws them.
    ListViewTape->setIconSize(QSize(2 * side, side));
    FitColumns();
    resize(minimumWidth(), 300);
    // Ticks every 20 ms; FitFrameHeight gives up after 250 ticks, about 5 seconds.
    frameHeightTimer = new QTimer(this);
    frameHeightTimer->setInterval(20);
    connect(frameHeightTimer, &QTimer::timeout, this, [this] { FitFrameHeight(); });
    // The tape of the configuration; loaded at the first showing.
    pugi::xml_node section = ConfigSection("TapeBrowser");
    // The tape path is the section's element text, which SaveSettings writes as a relative path;
    // an empty text or "..." sets no tape.
    if (section) {
        const std::string stored = ReadElementText(section);
        if (!stored.empty() && stored != "...") deck.SetTapeFileName(MakeAbsolutePath(stored));
    }
    RefreshButtons();
    // Filled now so that the list and the buttons are set even before the first showing.
    FillListView();
}

// Only a window that was shown saves its settings, so one that was never placed writes no position
// or height over the stored ones. Unregistering keeps the owner from holding a pointer to this
// window's deck once the window is gone.
TFormTapeBrowser::~TFormTapeBrowser() {
    if (everShown) SaveSettings();
    if (owner) owner->SetTapeBrowser(nullptr);
}

// The deck and the owner are each told of the other; a null owner is handed to the deck but is not
// told of it.
void TFormTapeBrowser::SetOwner(MachineOwner* o) {
    owner = o;
    deck.SetOwner(o);
    if (o) o->SetTapeBrowser(&deck);
}

// Returns true also for a tape read only in part or with too many blocks: its warning is shown,
// but the blocks that were read stay inserted. The list is refilled before the box so that it
// shows what was loaded.
bool TFormTapeBrowser::SetTapeFileName(const std::string& path) {
    const TapeFileError e = deck.InsertTape(MakeAbsolutePath(path));
    FillListView();
    if (e) ShowFileError(e);
    return e.code != TapeFileError::FileUnreadable && e.code != TapeFileError::NoTape;
}

// A name with no '/' is put in the start folder of its kind, so "game.ptp" becomes
// StartFolder(Tape) + "game.ptp"; a path that has a folder is kept. A chosen file is noted for its
// kind.
bool TFormTapeBrowser::FileDialog(bool save, FileKind kind, const char* titleKey, const char* filterKey,
                                  const char* ext, std::string& path) {
    if (path.find('/') == std::string::npos) path = StartFolder(kind) + path;
    const bool chosen = save ? prompts->SaveFile(Lang(titleKey), Lang(filterKey), ext, true, path)
                             : prompts->OpenFile(Lang(titleKey), Lang(filterKey), ext, path);
    if (chosen) NoteFile(kind, path);
    return chosen;
}

namespace {

// Yes and No map across; any other answer, such as a closed box, counts as Cancel.
TapeDeckUi::Answer DeckAnswer(Prompts::Answer a) {
    return a == Prompts::Answer::Yes ? TapeDeckUi::Yes : a == Prompts::Answer::No ? TapeDeckUi::No : TapeDeckUi::Cancel;
}

}  // namespace

// ---- TapeDeckUi ----------------------------------------------------------

bool TFormTapeBrowser::TapeDialog(bool save, const char* filterKey, const char* ext, std::string& path) {
    return FileDialog(save, FileKind::Tape, save ? "text.SaveTapeDlg.Title" : "text.OpenTapeDlg.Title", filterKey, ext,
                      path);
}

// Works on a copy, so a cancelled dialog leaves the caller's path as it was.
bool TFormTapeBrowser::AskSaveTapeFile(std::string& path) {
    std::string name = path;
    const bool ok = TapeDialog(true, "text.SaveTapeDlg.Filter", "ptp", name);
    if (ok) path = name;
    return ok;
}

TapeDeckUi::Answer TFormTapeBrowser::AskSaveChanges() {
    const QString title = QLang("err.ChangedTape.Title"), text = QLang("err.ChangedTape.Message");
    return DeckAnswer(prompts->QuestionCancel(this, title, text));
}

// Turns each error code into one box: key + ".Title" gives the title and key + ".Message" the
// text, filled with the path and, when given, a second argument such as e.limit. Problems met in a
// file being opened or added are shown as warnings; those that stop a read or a write are shown as
// errors.
void TFormTapeBrowser::ShowFileError(const TapeFileError& e) {
    // Over the browser when it shows, else over the main window (a tape handed
    // over before the browser was ever shown).
    QWidget* over = isVisible() || !parentWidget() ? static_cast<QWidget*>(this) : parentWidget()->window();
    auto box = [this, over](const char* key, const std::string& arg, bool error, const std::string& arg2 = std::string(),
                            const std::string& reason = std::string()) {
        const std::string title = Lang((std::string(key) + ".Title").c_str());
        const std::string msgKey = std::string(key) + ".Message";
        std::string text = arg2.empty() ? LangTextArg(kSection, msgKey, arg) : LangTextArgs(kSection, msgKey, arg, arg2);
        if (!reason.empty()) {
            text += '\n';
            text += reason;
        }
        if (error)
            prompts->Error(over, QString::fromStdString(title), QString::fromStdString(text));
        else
            prompts->Warning(over, QString::fromStdString(title), QString::fromStdString(text));
    };
    // Why a file did not open: the system's reason.
    auto why = [](const std::string& path) {
        // Opens the path again to learn why it failed; a file that opens now gives no reason line.
        int error = 0;
        FileProblem problem = OpenFileProblem(path, O_RDONLY, &error);
        if (problem == FileProblem::None) return std::string();
        return LangFileProblem(problem, error);
    };
    switch (e.code) {
        case TapeFileError::None: break;
        case TapeFileError::SourceUnreadable:
        // Both unreadable codes share one box, with the system's reason on a line of its own.
        case TapeFileError::FileUnreadable: box("err.OpenTape", e.path, true, std::string(), why(e.path)); break;
        case TapeFileError::BlockTooLong: box("err.BlockTooLong", e.path, true); break;
        case TapeFileError::WriteFailed: box("err.CreateFile", e.path, true); break;
        case TapeFileError::PmdAfterHeadless: box("err.PmdHeadless", e.path, true); break;
        case TapeFileError::PmdHeadlessAsHeader: box("err.PmdHeadlessAsHeader", e.path, true); break;
        case TapeFileError::FileTooLong: box("err.AddFile", e.path, false, std::to_string(e.limit)); break;
        case TapeFileError::FileEmpty: box("err.AddFileEmpty", e.path, false); break;
        case TapeFileError::NoTape: box("err.NoTape", e.path, false); break;
        // limit is the offset where reading stopped, passed on as text: 1234 is shown as "1234".
        case TapeFileError::TapeReadInPart: box("err.TapeInPart", e.path, false, std::to_string(e.limit)); break;
        case TapeFileError::TooManyBlocks: box("err.TapeTooManyBlocks", e.path, false, std::to_string(e.limit)); break;
        case TapeFileError::TooManyBlocksToWrite:
            box("err.WriteTooManyBlocks", e.path, true, std::to_string(e.limit));
            break;
        case TapeFileError::TapeTooShort: box("err.TapeTooShort", e.path, true, std::to_string(e.limit)); break;
        case TapeFileError::EmptyBlock: box("err.EmptyBlock", e.path, true); break;
        case TapeFileError::ReadsBackOtherwise: box("err.ReadsBackOtherwise", e.path, true); break;
    }
}

// The deck's notice of any change: the list and buttons are rebuilt from it.
void TFormTapeBrowser::DeckChanged() {
    FillListView();
}

void TFormTapeBrowser::ShowProgress(int position, int maximum) {
    // A maximum of 0 or less becomes 1 and the position is capped at the maximum, so
    // ShowProgress(5, 0) shows a range of 0 to 1 at 1.
    ProgressBar->setRange(0, std::max(maximum, 1));
    ProgressBar->setValue(std::min(position, std::max(maximum, 1)));
}

bool TFormTapeBrowser::IsActive() { return isActiveWindow(); }

// Losing availability also hides the window.
void TFormTapeBrowser::SetAvailable(bool on) {
    available = on;
    if (!on) hide();
}

// ---- list ----------------------------------------------------------------

namespace {

// A block drawn as a short header part and a longer body; the part at fault
// is red: the header (bad header sum), the body's end cut off (a body that
// does not match the header length), or the body (bad body sum).
QPixmap StatePicture(int state, int side) {
    // For side 16: top 4, height 8, header part 5 wide (drawn x 0–3), body from x 5 to 15; state 2
    // draws half the body (x 5–9) and a red bar at x 13–14. Any state other than 1, 2 or 3 is
    // drawn all grey.
    QPixmap p(side, side);
    p.fill(Qt::transparent);
    QPainter g(&p);
    const QColor ok(120, 120, 120), bad(210, 30, 30);
    const int top = side / 4, h = side / 2, head = side / 3;
    g.fillRect(0, top, head - 1, h, state == 1 ? bad : ok);
    if (state == 2) {
        g.fillRect(head, top, (side - head) / 2, h, ok);
        g.fillRect(side - 3, 1, 2, side - 2, bad);
    } else {
        g.fillRect(head, top, side - head, h, state == 3 ? bad : ok);
    }
    return p;
}

}  // namespace

// The arrow goes in the left square when the row is the current block; a state above 0 puts its
// picture in the right square, so a faultless current row shows only the arrow.
QIcon TFormTapeBrowser::RowPicture(bool current, int state) const {
    const QSize size = ListViewTape->iconSize();
    const int side = size.height();
    QPixmap p(size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    if (current) g.drawPixmap(0, 0, ControlPictures::CommandPicture(ControlPictures::Command::CurrentBlock, side));
    if (state > 0) g.drawPixmap(size.width() - side, 0, StatePicture(state, side));
    g.end();
    return QIcon(p);
}

// Rebuilds every row from a copy of the deck's blocks. Signals stay blocked while clearing and
// restoring, so ListViewTapeClick does not see the empty list and set the deck's cursor row to -1
// midway; it runs once at the end, through RefreshButtons.
void TFormTapeBrowser::FillListView() {
    const TapeBlockList blocks = deck.Blocks();
    const int current = deck.CurrentIndex();
    // The cursor and selection are kept by row number, so after a delete they fall on whichever
    // block now has that row; rows past the new end are dropped.
    const std::vector<int> selected = SelectedRows();
    const int cursor = ListViewTape->currentItem() ? ListViewTape->indexOfTopLevelItem(ListViewTape->currentItem()) : -1;
    ListViewTape->blockSignals(true);
    ListViewTape->clear();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TapeBlock& b = blocks[i];
        auto* row = new QTreeWidgetItem(ListViewTape);
        if (b.IsHeader()) {
            // Header rows show the number, the type character and the eight name bytes; only
            // header rows show a start.
            const QString caption = QString::fromStdString(FormatBlockNumber(b.number)) + "/" +
                                    Latin1(&b.type, 1) + " " + Latin1(b.name.data(), 8);
            row->setText(0, caption);
            row->setText(1, DecHex(b.start));
        } else {
            // A headless block has no name or start: its caption is "..." and its start column
            // stays empty.
            row->setText(0, "...");
        }
        row->setText(2, DecHex(b.length));
        row->setTextAlignment(1, Qt::AlignRight);
        row->setTextAlignment(2, Qt::AlignRight);
        // State: bad header sum, a body that does not match, a bad body sum.
        QString tip;
        // Only the first fault, in the order header sum, length, body sum, is shown; -1 means none
        // and draws no state picture.
        int state = -1;
        if (b.headSumBad) {
            state = 1;
            tip = QLang("err.ListViewTape.CrcHead");
        } else if (b.lengthBad) {
            state = 2;
            char buf[48];
            // The found length in decimal and as four hex digits of its low 16 bits: 300 gives " -
            // 300 (012Ch)".
            std::snprintf(buf, sizeof buf, " - %d (%04Xh)", b.foundLength, static_cast<unsigned>(b.foundLength) & 0xFFFF);
            tip = QLang("err.ListViewTape.LengthBody") + QString::fromLatin1(buf);
        } else if (b.bodySumBad) {
            state = 3;
            tip = QLang("err.ListViewTape.CrcBody");
        }
        row->setData(0, Qt::UserRole, state);
        if (!tip.isEmpty()) row->setToolTip(0, tip);
        const bool isCurrent = static_cast<int>(i) == current;
        // Rows that are neither current nor faulty get no picture.
        if (isCurrent || state > 0) row->setIcon(0, RowPicture(isCurrent, state));
    }
    if (cursor >= 0 && cursor < ListViewTape->topLevelItemCount())
        ListViewTape->setCurrentItem(ListViewTape->topLevelItem(cursor), 0, QItemSelectionModel::NoUpdate);
    for (int r : selected)
        if (r < ListViewTape->topLevelItemCount()) ListViewTape->topLevelItem(r)->setSelected(true);
    ListViewTape->blockSignals(false);
    QString caption = QLang("form.FormTapeBrowser.Caption");
    if (caption.isEmpty()) caption = QString::fromUtf8("Prehliadač pásky");
    // The caption names the file that the first block came from.
    if (!blocks.empty()) caption += " - " + QString::fromStdString(FileName(blocks.front().source));
    setWindowTitle(caption);
    // Keeps the current block in view after each rebuild.
    if (current >= 0 && current < ListViewTape->topLevelItemCount())
        ListViewTape->scrollToItem(ListViewTape->topLevelItem(current));
    RefreshButtons();
}

// Row numbers in ascending order, the order in which the deck's delete and move receive them.
std::vector<int> TFormTapeBrowser::SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < ListViewTape->topLevelItemCount(); ++i)
        if (ListViewTape->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

// Edit mode and playing shut each other out on the buttons: editing disables insert, play, stop,
// the switches and the auto-stop box, and playing disables the edit button. Save is only ever
// disabled here; the edit handlers enable it after a change.
void TFormTapeBrowser::RefreshButtons() {
    const bool edit = deck.EditMode();
    const bool playing = deck.Playing();
    const bool any = deck.BlockCount() > 0;
    SBtnEditTape->setChecked(edit);
    SBtnEditTape->setEnabled(!playing);
    SBtnInsertTape->setEnabled(!edit);
    SBtnFlashLoad->setEnabled(!edit);
    SBtnMonit->setEnabled(!edit);
    CbAutoStop->setEnabled(!edit);
    LblAutoStop->setEnabled(!edit);
    SBtnPlay->setEnabled(!edit && any);
    SBtnStop->setEnabled(!edit && any);
    SBtnAdd->setEnabled(edit);
    if (!edit) SBtnSaveTape->setEnabled(false);
    ListViewTapeClick();
}

// Delete, Up and Down follow the selection. The deck's cursorRow is the focused row, else the
// first selected row, else -1.
void TFormTapeBrowser::ListViewTapeClick() {
    const std::vector<int> rows = SelectedRows();
    const bool edit = deck.EditMode();
    SBtnDelete->setEnabled(edit && !rows.empty());
    SBtnUp->setEnabled(edit && deck.CanMove(rows, false));
    SBtnDown->setEnabled(edit && deck.CanMove(rows, true));
    deck.cursorRow = ListViewTape->currentItem() ? ListViewTape->indexOfTopLevelItem(ListViewTape->currentItem())
                                                 : (rows.empty() ? -1 : rows.front());
}

void TFormTapeBrowser::ListViewTapeDblClick() {
    QTreeWidgetItem* it = ListViewTape->currentItem();
    const int row = it ? ListViewTape->indexOfTopLevelItem(it) : -1;
    // Stops the tape first, then makes the double-clicked row the current block; with no current
    // item only the stop happens.
    SBtnStopClick();
    if (row >= 0) deck.SelectCurrentBlock(row);
    FillListView();
}

// ---- buttons -------------------------------------------------------------

void TFormTapeBrowser::SBtnPlayClick() {
    // A play asked for before the window was shown first applies the stored switches and
    // auto-stop. The enabled check then refuses the play in edit mode or when there are no blocks.
    if (firstShowPending) RunFirstShow();
    if (!SBtnPlay->isEnabled()) return;
    deck.Play();
    FillListView();
}

void TFormTapeBrowser::SBtnStopClick() {
    if (firstShowPending) RunFirstShow();
    // Also goes ahead when the button is disabled but the deck still plays, so a running tape can
    // always be stopped. The bar returns to 0 and keeps its range.
    if (!SBtnStop->isEnabled() && !deck.Playing()) return;
    deck.Stop();
    ShowProgress(0, ProgressBar->maximum());
    FillListView();
}

void TFormTapeBrowser::SBtnFlashLoadClick() {
    // The deck may refuse; the button is set back to what the deck holds.
    deck.SetFastLoading(SBtnFlashLoad->isChecked());
    SBtnFlashLoad->setChecked(deck.fastLoading.load());
}

void TFormTapeBrowser::SBtnMonitClick() { deck.monitoring = SBtnMonit->isChecked(); }

void TFormTapeBrowser::SBtnInsertTapeClick() {
    TapeFileError e;
    {
        // The deck is held busy through the dialog and the insert, and is released before the list
        // and any box are shown.
        TapeDeck::BusyScope busy(deck);
        std::string path = LastFile(FileKind::Tape);
        if (TapeDialog(false, "text.OpenTapeDlg.Filter", "ptp", path)) {
            // Stopped for the new tape; a cancel leaves the tape going.
            SBtnStopClick();
            e = deck.InsertTape(path);
            // A file read only in part still goes on the recent list; one that could not be read
            // or held no tape does not.
            if (e.code != TapeFileError::FileUnreadable && e.code != TapeFileError::NoTape) AddRecentFile(path);
        }
    }
    FillListView();
    if (e) ShowFileError(e);
}

void TFormTapeBrowser::SBtnNewTapeClick() {
    deck.NewTape();
    // A fresh tape has nothing to save yet.
    SBtnSaveTape->setEnabled(false);
    FillListView();
}

void TFormTapeBrowser::SBtnEditTapeClick() {
    deck.EditTapeClick(true);
    // Save starts out disabled on entering or leaving edit mode; only a later change enables it.
    SBtnSaveTape->setEnabled(false);
    FillListView();
}

void TFormTapeBrowser::LeaveEditModeUnasked() {
    deck.LeaveEditModeUnasked();
    SBtnSaveTape->setEnabled(false);
    FillListView();
}

void TFormTapeBrowser::SBtnSaveTapeClick() {
    {
        TapeDeck::BusyScope busy(deck);
        // An empty path makes FileDialog open in the tape start folder. Save stays enabled when
        // the write fails, so it can be tried again.
        std::string path;
        if (TapeDialog(true, "text.SaveTapeDlg.Filter", "ptp", path)) {
            if (TapeFileError e = deck.SaveTape(path))
                ShowFileError(e);
            else
                SBtnSaveTape->setEnabled(false);
        }
    }
    FillListView();
}

void TFormTapeBrowser::SBtnAddClick() {
    if (!deck.EditMode()) return;
    std::string path;
    bool ok = false;
    {
        // The deck is busy only while the dialog is open; any failure to add is reported as the
        // file not opening.
        TapeDeck::BusyScope busy(deck);
        ok = TapeDialog(false, "text.OpenTapeDlg.Filter", "ptp", path);
    }
    if (!ok) return;
    if (!deck.AddTape(path)) {
        prompts->Error(this, QLang("err.OpenTape.Title"),
                       QString::fromStdString(LangTextArg(kSection, "err.OpenTape.Message", path)));
        return;
    }
    SBtnSaveTape->setEnabled(true);
    FillListView();
}

void TFormTapeBrowser::SBtnDeleteClick() {
    if (!deck.EditMode()) return;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    deck.DeleteBlocks(rows);
    // The selection is cleared because the remaining blocks move up into the deleted rows.
    ListViewTape->clearSelection();
    SBtnSaveTape->setEnabled(true);
    FillListView();
}

void TFormTapeBrowser::SBtnDownUpClick(bool down) {
    // MoveBlocks returns the rows the moved blocks now hold. They are selected after the refill,
    // whose restored selection was cleared beforehand, and the first of them is centred in view.
    const std::vector<int> moved = deck.MoveBlocks(SelectedRows(), down);
    ListViewTape->clearSelection();
    SBtnSaveTape->setEnabled(true);
    FillListView();
    for (int r : moved)
        if (r < ListViewTape->topLevelItemCount()) ListViewTape->topLevelItem(r)->setSelected(true);
    if (!moved.empty()) ListViewTape->scrollToItem(ListViewTape->topLevelItem(moved.front()), QAbstractItemView::PositionAtCenter);
    // Recomputes Delete, Up and Down for the new selection.
    ListViewTapeClick();
}

// ---- window --------------------------------------------------------------

void TFormTapeBrowser::FitColumns() {
    // Each column holds its widest content: the block caption with its state
    // image, start and length up to 65535 (FFFFh), and its heading. The
    // window is at least 330 wide and wider when the columns need it.
    using ListColumns::WidestChar;
    const QFontMetrics fm(ListViewTape->font());
    // The caption sample is "00/> " followed by eight of the widest letter or digit; the number
    // sample is five widest digits, then " (", four widest hex digits and "h)".
    const QString caption = QStringLiteral("00/> ") + QString(8, WidestChar(fm, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    const QString number = QString(5, WidestChar(fm, "0123456789")) + " (" +
                           QString(4, WidestChar(fm, "0123456789ABCDEF")) + "h)";
    int total = ListColumns::FitColumn(ListViewTape, 0, caption, true);
    for (int c = 1; c < 3; ++c) total += ListColumns::FitColumn(ListViewTape, c, number);
    const QMargins m = layout()->contentsMargins();
    // Room for the list's frame on both sides, a vertical scroll bar and 2 more pixels.
    const int list = total + 2 * ListViewTape->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    setMinimumSize(std::max(kMinClientWidth, list + m.left() + m.right()), kMinClientHeight);
}

// Runs once, from the first showEvent or from a play or stop that comes before it.
void TFormTapeBrowser::RunFirstShow() {
    if (!firstShowPending) return;
    firstShowPending = false;
    FitColumns();  // the headings of the language
    pugi::xml_node s = ConfigSection("TapeBrowser");
    if (s) {
        // The stored height is the whole frame's: the client area is that
        // less the frame, taken again once the window manager has framed it.
        const int extra = FrameExtraHeight();
        // A missing height reads as 0 and is raised to the minimum client height plus the frame.
        frameHeightWanted = std::max(ReadAttrInt(s, "height", 0), kMinClientHeight + extra);
        // A height stored on a taller screen is made to fit this one.
        const QScreen* sc = QGuiApplication::screenAt({ReadAttrInt(s, "x", 0), ReadAttrInt(s, "y", 0)});
        if (!sc) sc = screen() ? screen() : QGuiApplication::primaryScreen();
        if (sc) frameHeightWanted = std::max(std::min(frameHeightWanted, sc->availableGeometry().height()),
                                             kMinClientHeight + extra);
        resize(minimumWidth(), frameHeightWanted - extra);
        PlaceStoredOrDefault(this, s, OpenPlace::Beside);
        SBtnMonit->setChecked(ReadAttrBool(s, "monitoring", false));
        SBtnFlashLoad->setChecked(ReadAttrBool(s, "flash", false));
        const std::string stop = ReadAttrString(s, "auto-stop");
        // "off" gives 0, "next-head" gives 1, and any other text, a missing one included, gives 2.
        CbAutoStop->setCurrentIndex(stop == "off" ? 0 : stop == "next-head" ? 1 : 2);
    } else {
        CbAutoStop->setCurrentIndex(0);
    }
    // The switch states, from the store or as they stand, reach the deck only here, so from the
    // first showing on the deck follows the window.
    deck.monitoring = SBtnMonit->isChecked();
    deck.SetFastLoading(SBtnFlashLoad->isChecked());
    deck.autoStop = CbAutoStop->currentIndex();
    deck.EditTapeClick(false);
    FillListView();
}

void TFormTapeBrowser::SaveSettings() {
    pugi::xml_node s = ConfigSection("TapeBrowser");
    // Nothing is written without the TapeBrowser section. The height stored is the frame's, which
    // RunFirstShow turns back into a client height.
    if (!s) return;
    WriteAttrInt(s, "x", pos().x());
    WriteAttrInt(s, "y", pos().y());
    WriteAttrInt(s, "height", frameGeometry().height());
    WriteAttrBool(s, "monitoring", SBtnMonit->isChecked() ? 1 : 0);
    WriteAttrBool(s, "flash", SBtnFlashLoad->isChecked() ? 1 : 0);
    static const char* kStops[3] = {"off", "next-head", "cursor"};
    const int i = CbAutoStop->currentIndex();
    // An index out of range stores "off".
    WriteAttrString(s, "auto-stop", kStops[i < 0 || i > 2 ? 0 : i]);
    WriteElementText(s, MakeRelativePath(deck.TapePath()));
}

void TFormTapeBrowser::showEvent(QShowEvent* event) {
    everShown = true;
    RunFirstShow();
    // The timer starts only when RunFirstShow left a wanted height; a frameExtraSeen of -1 keeps
    // the first tick from matching.
    if (frameHeightWanted > 0) {
        frameHeightTicks = 0;
        frameExtraSeen = -1;
        frameHeightTimer->start();
    }
    QWidget::showEvent(event);
}

int TFormTapeBrowser::FrameExtraHeight() const {
    // Once the window is framed, the frame and client geometry differ and the real frame is
    // measured; before that the expected frame is used.
    if (frameGeometry() != geometry()) return frameGeometry().height() - height();
    return ExpectedFrameExtra().height();
}

void TFormTapeBrowser::FitFrameHeight() {
    if (!isVisible() || frameHeightWanted <= 0) {
        frameHeightTimer->stop();
        return;
    }
    // Without a window manager there is no frame to wait for.
    if (++frameHeightTicks > 250) {
        // Gives up without resizing; the next tick stops the timer, because nothing is wanted any
        // more.
        frameHeightWanted = 0;
        return;
    }
    // While the manager frames the window its frame may be seen half made:
    // the frame is taken once known (it holds the client area), the same twice.
    const int extra = frameGeometry().height() - height();
    // A tick counts only when LearnFrame agrees and the frame height equals the last tick's;
    // otherwise the height is noted and the next tick tries again.
    if (!LearnFrame(this) || extra != frameExtraSeen) {
        frameExtraSeen = extra;
        return;
    }
    frameHeightTimer->stop();
    // A wanted 600 with a frame of 30 gives a client of 570, never less than kMinClientHeight.
    const int client = std::max(frameHeightWanted - extra, kMinClientHeight);
    frameHeightWanted = 0;
    if (client != height()) resize(width(), client);
}

void TFormTapeBrowser::closeEvent(QCloseEvent* event) {
    // A close in edit mode must first leave edit mode, with the deck busy; when that is refused,
    // the window beeps and stays open.
    if (deck.EditMode()) {
        bool left = false;
        {
            TapeDeck::BusyScope busy(deck);
            left = deck.LeaveEditModeForClose();
        }
        FillListView();
        if (!left) {
            QApplication::beep();
            event->ignore();
            return;
        }
    }
    if (everShown) SaveSettings();
    event->accept();
}

namespace {

// The virtual-key code of the keys the deck answers: digits, letters, the
// numeric keypad's digits and operators, and the function keys.
int DeckVirtualKey(const QKeyEvent* e) {
    const int key = e->key();
    if (e->modifiers() & Qt::KeypadModifier) {
        // Keypad digits give 0x60–0x69 and keypad operators 0x6A–0x6F; any other keypad key gives
        // 0.
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
        switch (key) {
            case Qt::Key_Asterisk: return 0x6A;
            case Qt::Key_Plus: return 0x6B;
            case Qt::Key_Comma: return 0x6C;
            case Qt::Key_Minus: return 0x6D;
            case Qt::Key_Period: return 0x6E;
            case Qt::Key_Slash: return 0x6F;
            default: return 0;
        }
    }
    // F1–F24 give 0x70–0x87, so F5 gives 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    // Qt's codes for 0–9 and A–Z are their ASCII codes and are returned as they are; every other
    // key gives 0.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
    return 0;
}

}  // namespace

bool TFormTapeBrowser::DeckKey(QKeyEvent* event) {
    const int key = event->key();
    // Alt+T hides the window, except in edit mode, where it only beeps. Space with a selection
    // acts as a double-click on the focused row.
    if ((event->modifiers() & Qt::AltModifier) && key == Qt::Key_T) {
        if (deck.EditMode())
            QApplication::beep();
        else
            hide();
        return true;
    }
    if (key == Qt::Key_Space && !SelectedRows().empty()) {
        ListViewTapeDblClick();
        return true;
    }
    if (KeyGoesToMainWindow(DeckVirtualKey(event))) {
        // The key is down in the main window's keyboard too: it is typed.
        handingOver = true;
        if (onMachineKey) onMachineKey(event);
        if (QWidget* main = parentWidget()) {
            main->activateWindow();
            main->setFocus(Qt::ShortcutFocusReason);
        }
        return true;
    }
    return false;
}

bool TFormTapeBrowser::PassedOn(QKeyEvent* event) {
    // Until the main window has the keyboard, what is typed here is its.
    if (!handingOver) return false;
    if (onMachineKey) onMachineKey(event);
    return true;
}

bool TFormTapeBrowser::eventFilter(QObject* watched, QEvent* event) {
    // The window's keys come first, whichever of its controls has the focus.
    const QEvent::Type type = event->type();
    // Only events of widgets inside this window are taken; a release never reaches DeckKey, only
    // PassedOn.
    if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (PassedOn(key) || (type == QEvent::KeyPress && DeckKey(key))) return true;
        } else if (type == QEvent::MouseButtonPress) {
            handingOver = false;  // the user is back here
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormTapeBrowser::changeEvent(QEvent* event) {
    // Once another window is active, keys typed here belong to this window again.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) handingOver = false;
    QWidget::changeEvent(event);
}

// This handler and keyPressEvent take key events sent to the window itself, which the filter on
// its children does not see.
void TFormTapeBrowser::keyReleaseEvent(QKeyEvent* event) {
    if (!PassedOn(event)) QWidget::keyReleaseEvent(event);
}

void TFormTapeBrowser::keyPressEvent(QKeyEvent* event) {
    if (!PassedOn(event) && !DeckKey(event)) QWidget::keyPressEvent(event);
}
