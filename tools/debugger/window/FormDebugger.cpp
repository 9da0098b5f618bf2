/*
 * Builds the debugger's tool window and handles its life: layout, reading and writing the Debugger
 * settings section, showing and closing. The constructor creates the button bar, the instruction
 * lines, list, registers, flags and stack words, the breakpoint and nesting lists, and the hidden
 * editors. Their events pass through this window's filter, and most button actions pass through
 * CanAct, which allows them only while the run control is stopped and no editor or machine change
 * is open. Settings are read on the first show and saved only after that. Machine changes go
 * through PostChange, which counts them so the views are not read meanwhile.
 */
#include "tools/debugger/window/FormDebugger.h"
// Construction and layout, settings, showing and closing.

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QToolTip>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "common/Config.h"
#include "common/Lang.h"
#include "common/TextUtils.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/owner/MachineSettings.h"
#include "machine/owner/MachineView.h"
#include "tools/debugger/Assembler.h"
#include "tools/debugger/DebuggerSettings.h"
#include "tools/debugger/Disassembler.h"
#include "tools/debugger/MemoryEdit.h"
#include "tools/debugger/window/DbgWindowUtils.h"
#include "tools/debugger/window/FormDbgFind.h"
#include "tools/debugger/window/FormDisass.h"
#include "tools/debugger/window/FormPerifStat.h"
#include "tools/debugger/window/FormDebuggerDetail.h"
#include "ui/WindowPlacement.h"

using namespace dbgwin::formdebugger;

TFormDebugger::TFormDebugger(DebuggerHold& hold, QWidget* parent) : QWidget(parent, Qt::Tool), run(hold) {
    setObjectName("FormDebugger");
    setWindowTitle("Debugger");
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(fixed);

    auto* outer = new QVBoxLayout(this);
    // Buttons.
    auto* bar = new QHBoxLayout;
    outer->addLayout(bar);
    // Each button takes no focus, so the keyboard stays with the views, and runs slot when
    // clicked.
    auto button = [this, bar](const char* name, const char* text, const char* hint, auto slot) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    // Run alone skips CanAct and passes the clicked button as its sender.
    button("SbRun", "Run", "Run (F5)", [this] { SbRunClick(sender()); });
    button("SbStep", "Step", "Step (F7)", [this] { if (CanAct(true, true)) SbStepClick(); });
    button("SbToNext", "To next", "Run to the next instruction (Shift+F7)", [this] { if (CanAct(true, true)) SbToNextClick(); });
    button("SbStepOver", "Over", "Step over (F8)", [this] { if (CanAct(true, true)) SbStepOverClick(); });
    button("SbStepOut", "Out", "Step out (Shift+F8)", [this] { if (CanAct(true, true)) SbStepOutClick(); });
    button("SbHexDec", "Hex/Dec", "Hexadecimal or decimal (Ctrl+H)", [this] { if (CanAct(true, true)) SbHexDecClick(); });
    sbZ80 = button("SbZ80", "8080", "Intel or Z80 mnemonics", [this] { if (CanAct(true, true)) SbZ80Click(); });
    button("SbTo0", "To 0", "List offset 0 (Home)", [this] { if (CanAct(true, true)) SbTo0Click(); });
    // Holding Shift at the click passes false to the action instead of true.
    button("SbCopy", "Copy", "Copy memory (Ctrl+C)",
           [this] { if (CanAct(true, true)) SbCopyClick(!(QApplication::keyboardModifiers() & Qt::ShiftModifier)); });
    button("SbFill", "Fill", "Fill memory (Ctrl+V)",
           [this] { if (CanAct(true, true)) SbFillClick(!(QApplication::keyboardModifiers() & Qt::ShiftModifier)); });
    button("SbFind", "Find", "Find (Ctrl+F)", [this] { if (CanAct(true, true)) SbFindClick(); });
    button("SbDisass", "Disass", "Disassembly to a file", [this] { if (CanAct(true, true)) SbDisassClick(); });
    button("SbPerifStat", "8253", "Peripheral status", [this] { if (CanAct(true, true)) SbPerifStatClick(); });
    bar->addStretch();

    auto* body = new QHBoxLayout;
    outer->addLayout(body);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(right, 2);

    // Instruction lines; the shape behind i3 shows through it.
    auto* panelInstr = new QFrame(this);
    panelInstr->setObjectName("PanelInstructions");
    panelInstr->setFrameShape(QFrame::Panel);
    auto* instrLayout = new QVBoxLayout(panelInstr);
    instrLayout->setSpacing(0);
    for (int i = 0; i < 6; ++i) {
        QWidget* parentOfLine = panelInstr;
        // The third line sits in a frame of its own; ReadSettings later leaves this label
        // transparent so the frame's highlight colour shows through.
        if (i == 2) {
            auto* shape = new QFrame(panelInstr);
            shape->setObjectName("ShapeInstr");
            auto* l = new QVBoxLayout(shape);
            l->setContentsMargins(0, 0, 0, 0);
            parentOfLine = shape;
            instrLines[i] = MakeLabel(shape, qPrintable(QString("i%1").arg(i + 1)), i);
            l->addWidget(instrLines[i]);
            instrLayout->addWidget(shape);
        } else {
            instrLines[i] = MakeLabel(parentOfLine, qPrintable(QString("i%1").arg(i + 1)), i);
            instrLayout->addWidget(instrLines[i]);
        }
        // Room for 34 characters of the fixed font.
        instrLines[i]->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(34, 'M')));
    }
    left->addWidget(panelInstr);
    hintPanels[0] = panelInstr;

    // List panel.
    auto* listHead = new QHBoxLayout;
    auto* shapeListAdr = new QFrame(this);
    shapeListAdr->setObjectName("ShapeListAdr");
    auto* la = new QHBoxLayout(shapeListAdr);
    la->setContentsMargins(0, 0, 0, 0);
    lblListAddr = MakeLabel(shapeListAdr, "LblListAddr", 6);
    la->addWidget(lblListAddr);
    listHead->addWidget(shapeListAdr);
    cbListSrc = new QComboBox(this);
    cbListSrc->setObjectName("CbListSrc");
    cbListSrc->addItems({"(MEM)", "(AF)", "(BC)", "(DE)", "(HL)", "(PC)", "(SP)"});
    cbListSrc->setFocusPolicy(Qt::NoFocus);
    cbListType = new QComboBox(this);
    cbListType->setObjectName("CbListType");
    cbListType->addItems({"Dump", "Ascii", "Disassembling"});
    cbListType->setFocusPolicy(Qt::NoFocus);
    listHead->addWidget(cbListSrc);
    listHead->addWidget(cbListType);
    listHead->addStretch();
    left->addLayout(listHead);
    auto* shapeDump = new QFrame(this);
    shapeDump->setObjectName("ShapeDump");
    auto* sd = new QVBoxLayout(shapeDump);
    sd->setContentsMargins(0, 0, 0, 0);
    panelDump = new QFrame(shapeDump);
    panelDump->setObjectName("PanelDump");
    auto* pd = new QVBoxLayout(panelDump);
    pd->setSpacing(0);
    for (int i = 0; i < 10; ++i) {
        dumpLines[i] = MakeLabel(panelDump, qPrintable(QString("dump%1").arg(i + 1)), 10 + i);
        dumpLines[i]->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(50, 'M')));
        pd->addWidget(dumpLines[i]);
    }
    sd->addWidget(panelDump);
    hintPanels[1] = panelDump;
    left->addWidget(shapeDump);
    // The hint follows the list type, and the views are redrawn only when the machine can be read
    // now.
    connect(cbListSrc, &QComboBox::currentIndexChanged, this, [this] {
        ApplyHint();
        if (MachineReadable()) FormShow();
    });
    connect(cbListType, &QComboBox::currentIndexChanged, this, [this] {
        ApplyHint();
        if (MachineReadable()) FormShow();
    });

    // Registers.
    auto* shapeRegs = new QFrame(this);
    shapeRegs->setObjectName("ShapeRegs");
    auto* sr = new QVBoxLayout(shapeRegs);
    sr->setContentsMargins(0, 0, 0, 0);
    auto* panelRegs = new QFrame(shapeRegs);
    panelRegs->setObjectName("PanelRegs");
    auto* regGrid = new QGridLayout(panelRegs);
    const char* const regNames[6] = {"RegAF", "RegBC", "RegDE", "RegHL", "RegPC", "RegSP"};
    for (int i = 0; i < 6; ++i) {
        regs[i] = MakeLabel(panelRegs, regNames[i], i);
        // Two registers per row, AF BC, DE HL, PC SP, in rows 0 to 2, with the memory map label in
        // row 3.
        regGrid->addWidget(regs[i], i / 2, i % 2);
    }
    shapeMM = new QFrame(panelRegs);
    shapeMM->setObjectName("ShapeMM");
    auto* mm = new QHBoxLayout(shapeMM);
    mm->setContentsMargins(0, 0, 0, 0);
    lblMM = MakeLabel(shapeMM, "LblMM", 12);
    mm->addWidget(lblMM);
    regGrid->addWidget(shapeMM, 3, 0);
    sr->addWidget(panelRegs);
    hintPanels[2] = panelRegs;
    right->addWidget(shapeRegs);

    // Flags.
    auto* panelFlags = new QFrame(this);
    panelFlags->setObjectName("PanelFlags");
    auto* fl = new QHBoxLayout(panelFlags);
    const char* const flagNames[6] = {"FlagSF", "FlagZF", "FlagAF", "FlagPF", "FlagCF", "FlagIF"};
    for (int i = 0; i < 6; ++i) {
        flags[i] = MakeLabel(panelFlags, flagNames[i], i);
        fl->addWidget(flags[i]);
    }
    right->addWidget(panelFlags);
    hintPanels[3] = panelFlags;

    // Stack words.
    auto* shapeSP = new QFrame(this);
    shapeSP->setObjectName("ShapeSP");
    auto* ss = new QVBoxLayout(shapeSP);
    ss->setContentsMargins(0, 0, 0, 0);
    auto* panelSP = new QFrame(shapeSP);
    panelSP->setObjectName("PanelSP");
    auto* spGrid = new QGridLayout(panelSP);
    spGrid->setVerticalSpacing(0);
    for (int i = 0; i < 5; ++i) {
        spAddrs[i] = MakeLabel(panelSP, qPrintable(QString("SPadr%1").arg(i + 1)), -1);
        spWords[i] = MakeLabel(panelSP, qPrintable(QString("SP%1").arg(i + 1)), 7 + i);
        spGrid->addWidget(spAddrs[i], i, 0);
        spGrid->addWidget(spWords[i], i, 1);
    }
    ss->addWidget(panelSP);
    hintPanels[4] = panelSP;
    right->addWidget(shapeSP);

    lblTicks = MakeLabel(this, "LblTicks", -1);
    right->addWidget(lblTicks);
    auto* switches = new QHBoxLayout;
    lblAllRam = MakeLabel(this, "LblAllRam", -1);
    lblAllRam->setText("All RAM");
    lblRemap = MakeLabel(this, "LblRemap", -1);
    lblRemap->setText("Remap");
    switches->addWidget(lblAllRam);
    switches->addWidget(lblRemap);
    switches->addStretch();
    right->addLayout(switches);

    clbBreakPoints = new QListWidget(this);
    clbBreakPoints->setObjectName("ClbBreakPoints");
    clbBreakPoints->setFlow(QListView::LeftToRight);
    clbBreakPoints->setWrapping(true);
    // Three lines of the fixed font plus 8 pixels.
    clbBreakPoints->setMaximumHeight(QFontMetrics(fixed).height() * 3 + 8);
    // Six checkable items; row k stands for breakpoint k + 1 in the run control.
    for (int k = 0; k < 6; ++k) {
        auto* item = new QListWidgetItem(clbBreakPoints);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(clbBreakPoints, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Item changes made while updatingBreakPoints is set are ignored, so only ticks by the
        // user reach the run control.
        if (updatingBreakPoints) return;
        const int k = clbBreakPoints->row(item);
        run.Bp(k + 1).active.store(item->checkState() == Qt::Checked ? 1 : 0);
        ShowBreakPoints();
    });
    connect(clbBreakPoints, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (!CanAct(true, true)) return;
        const int k = clbBreakPoints->row(item);
        // The value editor opens on the breakpoint's current address with tag 21 + k, labelled by
        // its one-based number.
        OpenValueEditor(run.Bp(k + 1).address.load(), 21 + k, QString("BP%1:").arg(k + 1), clbBreakPoints);
    });
    right->addWidget(clbBreakPoints);
    lbNestings = new QListWidget(this);
    lbNestings->setObjectName("LbNestings");
    connect(lbNestings, &QListWidget::itemDoubleClicked, this, [this] { NestingsDblClick(); });
    right->addWidget(lbNestings);
    hintPanels[5] = lbNestings;
    for (QWidget* w : hintPanels) w->installEventFilter(this);
    // The lists take the focus; the window's keys still act on the views.
    clbBreakPoints->installEventFilter(this);
    right->addStretch();

    // Editors, laid over what they edit.
    lblEditLabel = new QLabel(this);
    lblEditLabel->setObjectName("LblEditLabel");
    meEditValue = new QLineEdit(this);
    meEditValue->setObjectName("MeEditValue");
    meEditValue->setMaxLength(5);
    meEditDump = new QLineEdit(this);
    meEditDump->setObjectName("MeEditDump");
    meEditAscii = new QLineEdit(this);
    meEditAscii->setObjectName("MeEditAscii");
    meEditAscii->setContextMenuPolicy(Qt::NoContextMenu);  // typed over: no paste
    asmPrefix = new QLabel(this);
    asmPrefix->setObjectName("LblAsmAddress");
    meInlineAsm = new QLineEdit(this);
    meInlineAsm->setObjectName("MeInlineAsm");
    for (QWidget* w : std::initializer_list<QWidget*>{lblEditLabel, meEditValue, meEditDump, meEditAscii, asmPrefix,
                                                      meInlineAsm}) {
        // The editors start hidden, and AnyEditorOpen reads their visibility, so hidden means
        // closed.
        w->hide();
        w->setAutoFillBackground(true);
        w->installEventFilter(this);
    }

    // The line assembler takes upper case in Intel notation, lower case in Z80 notation.
    connect(meInlineAsm, &QLineEdit::textEdited, this, [this](const QString& t) {
        // A true notation means Z80, as the mnemonics button's text in ReadSettings shows. The
        // text is rewritten only when the case actually changes, and the caret is kept.
        const QString forced = notation ? t.toLower() : t.toUpper();
        if (forced == t) return;
        const int caret = meInlineAsm->cursorPosition();
        meInlineAsm->setText(forced);
        meInlineAsm->setCursorPosition(caret);
    });

    find = new TFormDbgFind(this);
    // The find window's Find button reaches FindNext through this callback.
    find->findNext = [this](bool n) { FindNext(n); };
    perifStat = new TFormPerifStat(this);
    disass = new TFormDisass(this);
    // This value holds until ReadSettings replaces it on the first show.
    highlightColor = 15714740;
}

TFormDebugger::~TFormDebugger() {
    // A window that was never shown has not read its settings, so saving would write defaults over
    // them.
    if (!firstShow) SaveSettings();
}

void TFormDebugger::SetView(MachineView* v) {
    view = v;
    disass->SetView(v);
    perifStat->SetView(v);
}

void TFormDebugger::SetPrompts(Prompts& p) {
    prompts = &p;
    disass->SetPrompts(p);
}

// Every label is plain text and filtered by this window, so clicks on any of them reach
// eventFilter.
QLabel* TFormDebugger::MakeLabel(QWidget* parent, const char* name, int tag) {
    auto* l = new TaggedLabel(parent, tag);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->installEventFilter(this);
    return l;
}

void TFormDebugger::FollowMachine() {
    const bool built = view && view->Built();
    // With no built machine, -1 is passed when asking which switches apply.
    const int model = built ? view->Model() : -1;
    lblAllRam->setVisible(dbg::RunControl::HasAllRamSwitch(model));
    lblRemap->setVisible(Capabilities(model).remap);
    const bool paging = built && view->Paging();
    lblMM->setVisible(paging);
    shapeMM->setVisible(paging);
}

// False while any posted change has not yet answered, so the views are not drawn from a machine
// that is about to change.
bool TFormDebugger::MachineReadable() const { return view && view->Built() && pendingChanges == 0; }

void TFormDebugger::PostChange(std::function<void(MachineAccess&)> change, std::function<void()> answer) {
    // Without a view the change cannot run, so it beeps, and the answer still runs so the caller
    // can finish.
    if (!view) {
        Beep();
        if (answer) answer();
        return;
    }
    ++pendingChanges;
    // Shared by the change and the answer, so the answer can tell whether the change ran.
    auto reached = std::make_shared<bool>(false);
    // The answer may arrive after the window is gone; then nothing in it runs, not even answer.
    QPointer<TFormDebugger> self(this);
    view->PostChange(
        [change = std::move(change), reached](MachineAccess& machine) {
            change(machine);
            *reached = true;
        },
        [self, reached, answer = std::move(answer)] {
            if (!self) return;
            --self->pendingChanges;
            // A change that never ran is reported by a beep before the answer.
            if (!*reached) self->Beep();
            if (answer) answer();
        });
}

void TFormDebugger::ApplyHint() {
    // Reads the hint setting from the config each time the list source or type changes.
    hintsShown = ReadDebuggerHints(ConfigRoot);
    ShowHints(hintsShown);
}

void TFormDebugger::ShowHints(bool show) {
    hintsShown = show;
    // The other panels keep the hints the language file gave them; the
    // list's hint follows its type.
    const char* const keys[3] = {"panel.PanelDump.Hint0", "panel.PanelDump.Hint1", "panel.PanelDump.Hint2"};
    // TypeIndex must stay within 0 to 2 to index keys; the tooltip text's line breaks are
    // converted before use.
    std::string text = LangText(kSection, keys[TypeIndex()]);
    ConvertLineBreaks(text);
    panelDump->setToolTip(Q(text));
    // Hiding any tooltip already on screen makes turning hints off take effect at once.
    if (!show) QToolTip::hideText();
}

// The assembler line counts as an open editor only when withAssembler is set.
bool TFormDebugger::AnyEditorOpen(bool withAssembler) const {
    return !meEditValue->isHidden() || !meEditDump->isHidden() || !meEditAscii->isHidden() ||
           (withAssembler && !meInlineAsm->isHidden());
}

bool TFormDebugger::CanAct(bool checkAssembler, bool beep) {
    // While the machine runs, actions are refused without a beep.
    if (!run.Stopped()) return false;
    if (AnyEditorOpen(checkAssembler) || ChangePending()) {
        if (beep) Beep();
        return false;
    }
    return true;
}

void TFormDebugger::Beep() { dbgwin::Beep(); }

void TFormDebugger::ReadSettings() {
    pugi::xml_node e = ConfigSection("Debugger");
    const dbg::DebuggerSettings s = dbg::ReadDebuggerSettings(e);
    // Uses the stored position in the section, or places the window beside its default spot when
    // none is stored.
    PlaceStoredOrDefault(this, e, OpenPlace::Beside);
    decimal = s.decimal;
    notation = s.notation;
    sbZ80->setText(notation ? "Z80" : "8080");
    highlightColor = static_cast<uint32_t>(s.highlightColor);
    const QColor c = HighlightColor();
    // The highlight fills each shape frame; the labels on them are made opaque below, so only the
    // frames' margins and i3 show it.
    for (const char* name : {"ShapeInstr", "ShapeRegs", "ShapeListAdr", "ShapeSP", "ShapeDump", "ShapeMM"}) {
        if (auto* shape = findChild<QFrame*>(name)) {
            QPalette p = shape->palette();
            p.setColor(QPalette::Window, c);
            shape->setPalette(p);
            shape->setAutoFillBackground(true);
        }
    }
    // Cut to 16 bits for the list address.
    memAddress = static_cast<uint16_t>(s.memAddress);
    SetSource(s.source);
    SetType(s.type);
    // Breakpoints are numbered 1 to 6 in the run control and 0 to 5 in the settings.
    for (int k = 0; k < 6; ++k) run.SetBp(k + 1, s.bpAddress[k], s.bpActive[k]);
    ShowHints(ReadDebuggerHints(ConfigRoot));
    // Opaque labels over the shapes; i3 lets its shape show.
    for (QLabel* l : regs) l->setAutoFillBackground(true);
    for (QLabel* l : spWords) l->setAutoFillBackground(true);
    for (QLabel* l : dumpLines) l->setAutoFillBackground(true);
    lblListAddr->setAutoFillBackground(true);
    lblMM->setAutoFillBackground(true);
    instrLines[2]->setAutoFillBackground(false);
}

QColor TFormDebugger::HighlightColor() const {
    // Stored as a Windows colour: red in the low byte.
    return QColor(highlightColor & 0xFF, (highlightColor >> 8) & 0xFF, (highlightColor >> 16) & 0xFF);
}

void TFormDebugger::ReadBreakPoints() {
    const dbg::DebuggerSettings s = dbg::ReadDebuggerSettings(ConfigSection("Debugger"));
    for (int k = 0; k < 6; ++k) run.SetBp(k + 1, s.bpAddress[k], s.bpActive[k]);
    // A hidden window redraws its list in FormShow instead.
    if (isVisible()) ShowBreakPoints();
}

void TFormDebugger::SaveSettings() {
    if (firstShow) return;
    pugi::xml_node e = ConfigSection("Debugger");
    if (!e) return;
    // Starting from the stored settings keeps every field this window does not set.
    dbg::DebuggerSettings s = dbg::ReadDebuggerSettings(e);
    s.x = x();
    s.y = y();
    s.decimal = decimal;
    s.notation = notation;
    s.memAddress = memAddress;
    s.source = SourceIndex();
    s.type = TypeIndex();
    for (int k = 0; k < 6; ++k) {
        s.bpAddress[k] = run.Bp(k + 1).address.load();
        s.bpActive[k] = run.Bp(k + 1).active.load() != 0;
    }
    dbg::WriteDebuggerSettings(e, s);
}

void TFormDebugger::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow also serves as the redraw after the list source or type changes.
    FormShow();
}

void TFormDebugger::FormShow() {
    if (firstShow) {
        // Settings are read only once, on the first show, when the window exists and can be
        // placed.
        ReadSettings();
        firstShow = false;
    }
    // Each show pushes the radix and notation to the child windows, since either may have changed.
    disass->SetDecimalMode(decimal);
    disass->SetNotation(notation);
    find->SetRadix(decimal);
    // The peripheral status window reopens with the debugger when its Tag is set.
    if (perifStat->Tag) {
        perifStat->show();
        perifStat->UpdateView();
    }
    EnterStopped();
    ShowBreakPoints();
    ShowNestings();
}

void TFormDebugger::closeEvent(QCloseEvent* event) {
    // A stopped debugger with an open editor or a pending change refuses to close, without a beep.
    if (run.Stopped() && !CanAct(true, false)) {
        event->ignore();
        return;
    }
    SaveSettings();
    // Then runs the Run action with no button as its sender.
    SbRunClick(nullptr);
    event->accept();
}

void TFormDebugger::PlaceNextTo(QWidget* other) {
    // Above the debugger when there is room there, else below when the screen has room, else where it is;
    // by the other window's whole frame, also before its first showing.
    const QRect me = frameGeometry();
    const int h = ExpectedFrameSize(other).height();
    // Room above means the other window's whole frame height fits above the debugger's top.
    if (me.top() > h) {
        PlaceWindowFrameAbove(other, QPoint(me.left(), me.top()));
        return;
    }
    const QScreen* s = screen();
    // Goes below only when the whole frame ends above the screen's usable bottom; otherwise the
    // other window stays where it is.
    if (s && me.bottom() + h < s->availableGeometry().bottom()) PlaceWindowFrame(other, QPoint(me.left(), me.bottom() + 1));
}
