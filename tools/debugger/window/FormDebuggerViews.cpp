/*
 * Backs the debugger window's views: the instruction lines around PC, the registers and flags, the
 * list panel, the breakpoint rows and the nesting list, plus the mouse, wheel and key handling on
 * them. The list panel reads from a chosen source (memAddress or a register) plus a per-source
 * offset in listOffsets, which ListStep moves and LineClick can reset while pushing the old
 * position onto nestings. eventFilter does the routing: it arms a line action on a double-click or
 * right press and runs LineClick on the release, sends keys from the editors to their commit
 * methods, and sends window keys through ShortCut. The Show* methods only repaint, and each does
 * nothing while MachineReadable() is false.
 */
#include "tools/debugger/window/FormDebugger.h"
// The views: instructions, registers, list, breakpoints, nestings; clicks, wheel and keys on them.

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include "common/TextUtils.h"
#include "machine/owner/MachineView.h"
#include "tools/debugger/Disassembler.h"
#include "tools/debugger/MemoryEdit.h"
#include "tools/debugger/window/FormDbgFind.h"
#include "tools/debugger/window/FormPerifStat.h"
#include "tools/debugger/window/DbgWindowUtils.h"
#include "tools/debugger/window/FormDebuggerDetail.h"

using namespace dbgwin::formdebugger;

// The base address the list is measured from. The memory source uses memAddress and the register
// sources read the current registers. An unreadable machine falls back to memAddress, and the
// default covers SrcSP and any index past the named ones.
uint16_t TFormDebugger::ListBase() const {
    if (!MachineReadable()) return memAddress;
    const CpuRegisters r = view->Registers();
    switch (SourceIndex()) {
        case SrcMem: return memAddress;
        case SrcAF: return r.af;
        case SrcBC: return r.bc;
        case SrcDE: return r.de;
        case SrcHL: return r.hl;
        case SrcPC: return r.pc;
        default: return r.sp;
    }
}

// An unselected combo (index -1) counts as SrcSP here and as TypeDisassembling in TypeIndex.
// Callers can then use the result directly as an index into listOffsets and kSourceNames.
int TFormDebugger::SourceIndex() const { return cbListSrc->currentIndex() < 0 ? SrcSP : cbListSrc->currentIndex(); }
int TFormDebugger::TypeIndex() const {
    return cbListType->currentIndex() < 0 ? TypeDisassembling : cbListType->currentIndex();
}
void TFormDebugger::SetSource(int s) {
    // Blocking the combo's signals keeps the handlers connected to its index change from running
    // on this set made from code. ApplyHint is called directly instead, and the caller repaints
    // the list itself.
    const QSignalBlocker block(cbListSrc);
    cbListSrc->setCurrentIndex(s);
    ApplyHint();
}
void TFormDebugger::SetType(int t) {
    const QSignalBlocker block(cbListType);
    cbListType->setCurrentIndex(t);
    ApplyHint();
}

// run's state is updated before the views are redrawn, and the peripheral window is read only
// while it is shown.
void TFormDebugger::EnterStopped() {
    run.EnterStopped();
    ShowInstructions();
    ShowRegisters();
    ShowList();
    if (perifStat->isVisible()) perifStat->UpdateView();
}

void TFormDebugger::ShowInstructions() {
    if (!MachineReadable()) return;
    // The first label starts two instructions before PC, so PC's instruction falls on the third
    // label, the line InstructionLineAddress gives for t == 2.
    uint16_t a = dbg::PrevInstruction(*view, view->Registers().pc, 2);
    for (QLabel* l : instrLines) l->setText(Q(dbg::DisassembleLine(*view, a, decimal, notation)));
}

void TFormDebugger::ShowRegisters() {
    if (!MachineReadable()) return;
    const CpuRegisters r = view->Registers();
    const MemorySwitches m = view->Switches();
    const uint16_t values[6] = {r.af, r.bc, r.de, r.hl, r.pc, r.sp};
    const char* const names[6] = {"AF:", "BC:", "DE:", "HL:", "PC:", "SP:"};
    for (int i = 0; i < 6; ++i) regs[i]->setText(names[i] + Q(dbg::PaddedWord(values[i], decimal)));
    for (int i = 0; i < 5; ++i) {
        // Five stack words are shown from SP upward, and the address wraps in 16 bits: SP = 0xFFFE
        // gives 0xFFFE, 0x0000, 0x0002, 0x0004, 0x0006.
        const uint16_t a = static_cast<uint16_t>(r.sp + 2 * i);
        spAddrs[i]->setText(Q(dbg::PaddedWord(a, decimal)));
        spWords[i]->setText(Q(dbg::PaddedWord(view->ReadWord(a), decimal)));
    }
    // The flags come from the low byte of AF, and each label shows one of two texts chosen by a
    // single bit.
    const uint8_t f = static_cast<uint8_t>(r.af);
    flags[0]->setText(f & 0x80 ? " M" : " P");
    flags[1]->setText(f & 0x40 ? " Z" : "NZ");
    flags[2]->setText(f & 0x10 ? "AC" : "NA");
    flags[3]->setText(f & 0x04 ? "PE" : "PO");
    flags[4]->setText(f & 0x01 ? " C" : "NC");
    flags[5]->setText(r.inte ? "EI" : "DI");
    const QPalette& pal = palette();
    // A switch label is drawn in the window's normal text colour when on and in its disabled text
    // colour when off, so it stays readable either way.
    auto colour = [&pal](QLabel* l, bool on) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, on ? pal.color(QPalette::WindowText)
                                            : pal.color(QPalette::Disabled, QPalette::WindowText));
        l->setPalette(p);
    };
    colour(lblAllRam, m.allRam);
    colour(lblRemap, m.remap);
    // The MM label is rewritten only when paging is present; otherwise it keeps whatever text it
    // had.
    if (m.paging) lblMM->setText("MM:" + Q(dbg::PaddedByte(m.pagingRegister, decimal)));
    // The tick count is cut to 31 bits so the int cast is never negative, then zero-padded to ten
    // digits.
    lblTicks->setText(QString::asprintf("T:%010d", static_cast<int>(r.ticks & 0x7FFFFFFF)));
}

void TFormDebugger::ShowList() {
    if (!MachineReadable()) return;
    const int source = SourceIndex();
    const int offset = listOffsets[source];
    // The first line's address is the source's base plus that source's own offset, wrapped to 16
    // bits.
    const uint16_t start = static_cast<uint16_t>(ListBase() + offset);
    // The heading is the source name, then a signed offset if it is not zero, then ")". An offset
    // of -16 in decimal mode appends "-16".
    QString head = kSourceNames[source];
    if (offset > 0) head += "+" + Q(dbg::PlainWord(static_cast<unsigned>(offset), decimal));
    if (offset < 0) head += "-" + Q(dbg::PlainWord(static_cast<unsigned>(-offset), decimal));
    lblListAddr->setText(head + ")");
    // The tooltip gives the resulting absolute address.
    lblListAddr->setToolTip(Q(dbg::PlainWord(start, decimal)));
    uint16_t a = start;
    for (QLabel* l : dumpLines) {
        // The list type is read for each line. ListLineAddress assumes 8 bytes per dump line and
        // 32 per ASCII line when it maps clicks back to these lines.
        if (TypeIndex() == TypeDisassembling)
            l->setText(Q(dbg::DisassembleLine(*view, a, decimal, notation)));
        else
            l->setText(Q(dbg::DumpLine(*view, a, decimal, TypeIndex() == TypeAscii)));
    }
}

void TFormDebugger::ShowBreakPoints() {
    // The flag stays raised while the rows are rewritten. Code that reads it can then tell these
    // text and check-state changes apart from the user's.
    updatingBreakPoints = true;
    for (int k = 0; k < 6; ++k) {
        QListWidgetItem* item = clbBreakPoints->item(k);
        // Rows 0 to 5 show breakpoints 1 to 6. Their address and active state are atomics, read
        // with load().
        item->setText(Q(dbg::PaddedWord(run.Bp(k + 1).address.load(), decimal)));
        item->setCheckState(run.Bp(k + 1).active.load() ? Qt::Checked : Qt::Unchecked);
    }
    // Clearing the current row and the selection leaves no breakpoint chosen after a refresh.
    clbBreakPoints->setCurrentRow(-1);
    clbBreakPoints->clearSelection();
    updatingBreakPoints = false;
}

void TFormDebugger::ShowNestings() {
    // Rows follow nestings from index 0, the entry pushed last, and each shows base plus offset
    // wrapped to 16 bits.
    lbNestings->clear();
    for (int i = 0; i < nestingDepth; ++i)
        lbNestings->addItem(Q(dbg::PaddedWord(static_cast<uint16_t>(nestings[i].base + nestings[i].offset), decimal)));
}

uint16_t TFormDebugger::InstructionLineAddress(int t) const {
    const uint16_t pc = view->Registers().pc;
    if (t < 2) return dbg::PrevInstruction(*view, pc, 2 - t);
    if (t == 2) return pc;
    return dbg::NextInstruction(*view, pc, t - 2);
}

// List line tags start at 10, so line t lies t - 10 lines past the list start. In dump mode t = 13
// gives start + 24, and in ASCII mode it gives start + 96.
uint16_t TFormDebugger::ListLineAddress(int t) const {
    const uint16_t start = static_cast<uint16_t>(ListBase() + listOffsets[SourceIndex()]);
    switch (TypeIndex()) {
        case TypeDump: return static_cast<uint16_t>(start + (t - 10) * 8);
        case TypeAscii: return static_cast<uint16_t>(start + (t - 10) * 32);
        default: return dbg::NextInstruction(*view, start, t - 10);
    }
}

// Handles a click recorded on line t at character column col; left means a left double-click and
// otherwise it was a right press. Tags under 10 are the instruction lines and the rest are list
// lines.
void TFormDebugger::LineClick(int t, int col, bool left, Qt::KeyboardModifiers mods) {
    if (!MachineReadable() || !CanAct(true, true)) return;
    // Column 0 gives x = 1, and column 6 gives 49, the last column of the breakpoint zone.
    const int x = col * 8 + 1;  // the pixel zones of an 8-pixel character cell
    const bool instr = t < 10;
    const int type = TypeIndex();
    const bool code = instr || type == TypeDisassembling;
    const uint16_t address = instr ? InstructionLineAddress(t) : ListLineAddress(t);
    QLabel* line = instr ? instrLines[t] : dumpLines[t - 10];
    // Columns 0 to 6 of a code line set a breakpoint at that line's address through the selected
    // breakpoint row. The rows are redrawn only when run reports a change.
    if (left && x <= 49 && code) {
        if (run.SetBreakpointFromLine(address, clbBreakPoints->currentRow())) ShowBreakPoints();
        return;
    }
    // Columns 16 to 20 of a disassembled list line open the line assembler, and Ctrl is passed on.
    if (left && !instr && type == TypeDisassembling && x >= 129 && x <= 163) {
        OpenAsmEditor(address, mods & Qt::ControlModifier);
        return;
    }
    // Columns 8 to 39 of a dump line edit one byte per four columns: column 12 gives x = 97 and
    // byte (97 - 63) / 32 = 1.
    if (left && !instr && type == TypeDump && x >= 64 && x <= 319) {
        OpenDumpEditor(address, (x - 63) / 32, line);
        return;
    }
    // Columns 41 to 49 of a dump line edit the text part, one column per character: column 42
    // gives x = 337 and (337 - 326) / 8 = 1.
    if (left && !instr && type == TypeDump && x >= 327 && x <= 395) {
        OpenAsciiEditor(address, (x - 326) / 8, line, 8);
        return;
    }
    // In ASCII mode columns 9 to 40 map to characters 0 to 31: column 40 gives x = 321 and (321 -
    // 71) / 8 = 31.
    if (left && !instr && type == TypeAscii && x >= 72 && x <= 323) {
        OpenAsciiEditor(address, (x - 71) / 8, line, 32);
        return;
    }
    // What remains is the operand zone, columns 21 to 31 of a code line. It acts only when
    // OperandTarget finds a target address in the instruction there.
    if (x < 169 || x > 249 || !code) return;
    uint16_t target = 0;
    if (!dbg::OperandTarget(*view, address, target)) return;
    // A right press pushes the current base and offset onto nestings, newest at index 0, so the
    // old place can be found again. At 11 entries it does nothing.
    if (!left) {
        if (nestingDepth >= 11) return;
        for (int i = nestingDepth; i > 0; --i) nestings[i] = nestings[i - 1];
        nestings[0] = {ListBase(), listOffsets[SourceIndex()]};
        ++nestingDepth;
        memAddress = target;
        listOffsets[SrcMem] = 0;
        SetSource(SrcMem);
        SetType(TypeDisassembling);
        ShowNestings();
    } else {
        // A left double-click jumps without remembering the old place. Ctrl shows the target as a
        // dump, Shift as text, and otherwise it is disassembled.
        memAddress = target;
        listOffsets[SrcMem] = 0;
        SetSource(SrcMem);
        SetType(mods & Qt::ControlModifier ? TypeDump : mods & Qt::ShiftModifier ? TypeAscii : TypeDisassembling);
    }
    ShowList();
}

// Moves the current source's list offset by one step. With Shift and Ctrl on the memory source it
// moves memAddress itself by one byte and leaves the offset alone.
void TFormDebugger::ListStep(bool forward, Qt::KeyboardModifiers mods) {
    if (!MachineReadable()) return;
    const int source = SourceIndex();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (shift && ctrl && source == SrcMem) {
        memAddress = static_cast<uint16_t>(memAddress + (forward ? 1 : -1));
        ShowList();
        return;
    }
    int e;
    const uint16_t start = static_cast<uint16_t>(ListBase() + listOffsets[source]);
    if (shift) {
        e = forward ? 1 : -1;
    } else if (TypeIndex() == TypeDump) {
        e = (ctrl ? 80 : 8) * (forward ? 1 : -1);
    } else if (TypeIndex() == TypeAscii) {
        e = (ctrl ? 320 : 32) * (forward ? 1 : -1);
    } else if (forward) {
        // The distance is taken in 16 bits, so a wrap still gives a small step: start 0xFFFF with
        // the next instruction at 0x0002 gives 3.
        e = static_cast<uint16_t>(dbg::NextInstruction(*view, start, ctrl ? 9 : 1) - start);
    } else {
        e = -static_cast<int>(static_cast<uint16_t>(start - dbg::PrevInstruction(*view, start, ctrl ? 9 : 1)));
    }
    const int next = listOffsets[source] + e;
    // The offset is kept within ±32768, and a step that would leave that range is dropped so the
    // list stays put.
    if (next < -32768 || next > 32768) return;
    listOffsets[source] = next;
    ShowList();
}

void TFormDebugger::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls the list only when the value and dump editors are closed and the pointer
    // is over panelDump; otherwise the base class gets the event.
    if (!meEditValue->isHidden() || !meEditDump->isHidden() ||
        !panelDump->rect().contains(panelDump->mapFromGlobal(event->globalPosition().toPoint()))) {
        QWidget::wheelEvent(event);
        return;
    }
    // Turning the wheel down, or a zero y delta, steps forward.
    ListStep(event->angleDelta().y() <= 0, event->modifiers());
    event->accept();
}

// Returns true when it handled the key, and handles nothing while CanAct(false, false) fails.
bool TFormDebugger::ShortCut(QKeyEvent* event) {
    if (!CanAct(false, false)) return false;
    const int key = event->key();
    const auto mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Up and Down step the list one line even with the line assembler open, which otherwise keeps
    // all further keys to itself.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        ListStep(key == Qt::Key_Down, Qt::NoModifier);
        return true;
    }
    if (!meInlineAsm->isHidden()) return false;
    switch (key) {
        case Qt::Key_PageUp:
        // The page keys step with Ctrl's size: ten dump or text lines, or nine instructions.
        case Qt::Key_PageDown: ListStep(key == Qt::Key_PageDown, Qt::ControlModifier); return true;
        case Qt::Key_Home: SbTo0Click(); return true;
        case Qt::Key_F3:
            // F3 finds the next match once find reports a search is set up, and otherwise opens
            // the find window.
            if (find->FindEnabled()) FindNext(false);
            else SbFindClick();
            return true;
        case Qt::Key_F5: SbRunClick(this); return true;
        case Qt::Key_F7:
            if (shift) SbToNextClick();
            else SbStepClick();
            return true;
        case Qt::Key_F8:
            if (shift) SbStepOutClick();
            else SbStepOverClick();
            return true;
        default: break;
    }
    if (ctrl) {
        switch (key) {
            // With Ctrl held, adding Shift passes false to the copy and fill actions.
            case Qt::Key_C: SbCopyClick(!shift); return true;
            case Qt::Key_V: SbFillClick(!shift); return true;
            case Qt::Key_F: SbFindClick(); return true;
            case Qt::Key_H: SbHexDecClick(); return true;
            default: break;
        }
    }
    return false;
}

void TFormDebugger::keyPressEvent(QKeyEvent* event) {
    // While the machine runs, and with the line assembler open, the other
    // keys do nothing.
    const bool swallow = !CanAct(false, false) || !meInlineAsm->isHidden();
    // swallow is computed before ShortCut runs, so it reflects the state in which the key arrived.
    if (ShortCut(event) || swallow) return;
    QWidget::keyPressEvent(event);
}

bool TFormDebugger::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // With hints switched off, tooltip events over the hint panels hide any tooltip and are
    // consumed.
    if (type == QEvent::ToolTip && !hintsShown)
        for (QWidget* w : hintPanels)
            if (watched == w) {
                QToolTip::hideText();
                return true;
            }
    // The lists' own keys give way to the window's.
    if (type == QEvent::KeyPress && (watched == clbBreakPoints || watched == lbNestings))
        return ShortCut(static_cast<QKeyEvent*>(event));
    // Editor keys.
    if (type == QEvent::KeyPress &&
        (watched == meEditValue || watched == meEditDump || watched == meEditAscii || watched == meInlineAsm)) {
        // The editor's change is on its way to the machine: its answer closes or reopens the editor.
        if (ChangePending()) return true;
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (k->key() == Qt::Key_Escape) {
            CloseEditors();
            FormShow();
            return true;
        }
        // In the line assembler, Up and Down still move the list under it.
        if (watched == meInlineAsm && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            ListStep(k->key() == Qt::Key_Down, Qt::NoModifier);
            return true;
        }
        // Enter goes to the commit method of the editor that had focus and is never passed on.
        if (enter) {
            if (watched == meEditValue) ValueEnter();
            else if (watched == meEditDump) DumpEnter();
            else if (watched == meEditAscii) AsciiEnter();
            else AsmEnter();
            return true;
        }
        // The text editor is typed over in place, one character a place.
        if (watched == meEditAscii) return dbgwin::TypeOverKey(meEditAscii, k, 1, 0, QChar(' '));
        if (watched == meEditValue || watched == meEditDump) {
            // Only the digits of the field's radix change it (its "#" and
            // blanks are the mask's own); a digit is changed by typing over it.
            const QString t = k->text();
            const bool printable = !t.isEmpty() && t[0].isPrint();
            const QChar c = printable ? t[0] : QChar();
            // Letters A to F in either case count as digits only outside decimal mode, so 'G'
            // always beeps and 'f' beeps in decimal mode.
            const bool digit = (c >= '0' && c <= '9') || (!decimal && QString("ABCDEFabcdef").contains(c));
            // Keys that dbgwin::IsEditKey reports are refused the same way, with a beep.
            if ((printable && !digit) || dbgwin::IsEditKey(k)) {
                Beep();
                return true;
            }
        }
        // Any other key reaches the editor.
        return false;
    }
    // Nor does the text editor take a pasted selection (middle button).
    if (watched == meEditAscii && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
        return true;
    // From here on only labels are handled; other widgets' events go to the base class.
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label) return QWidget::eventFilter(watched, event);
    const int tag = TagOf(label);
    // A line label has an object name starting with "dump", or a two-character name starting with
    // 'i'. Its tag is the line number LineClick takes.
    const bool isLine = label->objectName().startsWith("dump") || (label->objectName().size() == 2 &&
                                                                     label->objectName()[0] == 'i');
    // A left double-click or right press arms an action for the release, and Alt or a held middle
    // button disarms it. The event is still passed on.
    if (isLine && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        auto* m = static_cast<QMouseEvent*>(event);
        const bool leftDouble = type == QEvent::MouseButtonDblClick && m->button() == Qt::LeftButton;
        const bool rightSingle = type == QEvent::MouseButtonPress && m->button() == Qt::RightButton;
        if ((leftDouble || rightSingle) && !(m->modifiers() & Qt::AltModifier) &&
            !(m->buttons() & Qt::MiddleButton)) {
            recordedLine = tag;
            recordedLeft = leftDouble;
        } else {
            recordedLine = -1;
        }
        return false;
    }
    // The action runs once, on release, at the column under the release position, because
    // recordedLine is cleared before LineClick.
    if (isLine && type == QEvent::MouseButtonRelease && recordedLine >= 0) {
        auto* m = static_cast<QMouseEvent*>(event);
        const int col = dbgwin::ColumnAt(label, m->position().x());
        const int line = recordedLine;
        recordedLine = -1;
        LineClick(line, col, recordedLeft, m->modifiers());
        return false;
    }
    // Double-clicks on other labels are routed by object name. Remaining labels with tags 0 to 12
    // go to RegsDblClick.
    if (type == QEvent::MouseButtonDblClick) {
        const QString name = label->objectName();
        if (name.startsWith("Flag")) FlagsDblClick(tag);
        else if (name == "LblTicks") ResetTicks();
        else if (name == "LblAllRam") LblAllRamDblClick();
        else if (name == "LblRemap") LblRemapDblClick();
        else if (tag >= 0 && tag <= 12 && !isLine) RegsDblClick(tag);
    }
    return QWidget::eventFilter(watched, event);
}
