/*
 * Lays line editors over the window's labels to edit registers, stack words, memory, the paging
 * register, breakpoints, copy and fill ranges and single instructions. Opening an editor records
 * its target in editTarget and a step or start address, disables the breakpoint list and both list
 * combos, and moves the focus into it. An Enter handler parses the text and beeps, leaving the
 * editor open, when the input is bad. Otherwise it either acts at once or posts a change to the
 * emulation thread through PostChange, whose answer closes every editor and redraws. Copy and fill
 * chain several value editors, keeping rangeStart and rangeEnd between the steps.
 */
#include "tools/debugger/window/FormDebugger.h"
// The editors over the views: value, dump, text and assembler lines.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "common/TextUtils.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/owner/MachineView.h"
#include "tools/debugger/Assembler.h"
#include "tools/debugger/Disassembler.h"
#include "tools/debugger/MemoryEdit.h"
#include "tools/debugger/window/DbgWindowUtils.h"
#include "tools/debugger/window/FormDebuggerDetail.h"

using namespace dbgwin::formdebugger;

void TFormDebugger::EnableControls(bool on) {
    clbBreakPoints->setEnabled(on);
    cbListSrc->setEnabled(on);
    cbListType->setEnabled(on);
}

// A non-label target gets column 0; the editor is lifted 3 pixels above the target's top so it
// covers the drawn text.
void TFormDebugger::PlaceOver(QWidget* editor, QWidget* target, int xChars) {
    // Over the character the target draws at that column.
    auto* label = qobject_cast<QLabel*>(target);
    const int x = label ? static_cast<int>(std::lround(dbgwin::ColumnX(label, xChars))) : 0;
    const QPoint at = target->mapTo(this, QPoint(x, 0));
    editor->move(at.x(), at.y() - 3);
    editor->raise();
    editor->show();
}

void TFormDebugger::OpenValueEditor(int value, int tag, const QString& caption, QWidget* target) {
    editTag = tag;
    editTarget = target;
    lblEditLabel->setText(caption);
    lblEditLabel->adjustSize();
    // The hex mask shows a literal '#' before four uppercase hex digits, so the caret starts at 1
    // to skip it; the decimal mask has no prefix and starts at 0.
    meEditValue->setInputMask(decimal ? "99999; " : ">\\#HHHH; ");
    meEditValue->setText(Q(dbg::PaddedWord(static_cast<unsigned>(value), decimal)));
    meEditValue->setFixedWidth(QFontMetrics(font()).horizontalAdvance(QString(8, 'M')));
    // With no target the caption and editor sit over the tick counter label.
    QWidget* place = target ? target : static_cast<QWidget*>(lblTicks);
    PlaceOver(lblEditLabel, place);
    meEditValue->move(lblEditLabel->geometry().right() + 2, lblEditLabel->y());
    meEditValue->raise();
    meEditValue->show();
    meEditValue->setFocus();
    meEditValue->setSelection(decimal ? 0 : 1, 1);
    // An edited label below tag 20 stops filling its background until CloseEditors turns it back
    // on.
    if (auto* l = qobject_cast<QLabel*>(target); l && TagOf(l) < 20) l->setAutoFillBackground(false);
    // Tags 21..26 are breakpoints BP1..BP6, shown as items 0..5 of the list.
    if (target == clbBreakPoints) SetBreakPointHeader(tag - 21, true);
    EnableControls(false);
}

void TFormDebugger::SetBreakPointHeader(int k, bool on) {
    QListWidgetItem* item = clbBreakPoints->item(k);
    if (!item) return;
    // Changing the item must not reach the check handler.
    updatingBreakPoints = true;
    if (on) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setData(Qt::CheckStateRole, QVariant());
        item->setBackground(HighlightColor());
    } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setBackground(QBrush());
        // Breakpoints are numbered from 1, so item k shows Bp(k + 1).
        item->setCheckState(run.Bp(k + 1).active.load() ? Qt::Checked : Qt::Unchecked);
    }
    updatingBreakPoints = false;
}

void TFormDebugger::CloseEditors() {
    // All six editor widgets are hidden whichever one was open, so this is safe to call with none
    // open.
    for (QWidget* w : std::initializer_list<QWidget*>{lblEditLabel, meEditValue, meEditDump, meEditAscii, asmPrefix,
                                                      meInlineAsm})
        w->hide();
    if (auto* l = qobject_cast<QLabel*>(editTarget); l && l != instrLines[2]) l->setAutoFillBackground(true);
    // Only a breakpoint edit turned a list item into a header, so only that case restores the item
    // and redraws the list.
    if (editTarget == clbBreakPoints && editTag >= 21 && editTag <= 26) {
        SetBreakPointHeader(editTag - 21, false);
        ShowBreakPoints();
    }
    editTarget = nullptr;
    editTag = -1;
    EnableControls(true);
    // The focus returns to the window so its own keys work again.
    setFocus();
}

bool TFormDebugger::ValueEnter() {
    // ParseNumber reads hex unless decimal is set and returns a negative value on bad input.
    const int v = ParseNumber(meEditValue->text().toStdString(), !decimal);
    if (v < 0 || !MachineReadable()) {
        Beep();
        return false;
    }
    const int tag = editTag;
    // Each copy or fill step reopens the value editor on the same target with 0 and the next
    // step's caption.
    auto next = [this](int step, const char* key, const char* fallback) {
        OpenValueEditor(0, step, dbgwin::Text(kSection, key, fallback), editTarget);
    };
    // A change of the machine closes the editor in its answer.
    auto change = [this](std::function<void(MachineAccess&)> work) {
        PostChange(std::move(work), [this] {
            CloseEditors();
            FormShow();
        });
        return true;
    };
    // w keeps only the low 16 bits of v.
    const uint16_t w = static_cast<uint16_t>(v);
    switch (tag) {
        case 0: return change([w](MachineAccess& m) { m.cpu.SetPSW(dbg::EditedAf(w)); });
        case 1: return change([w](MachineAccess& m) { m.cpu.SetBC(w); });
        case 2: return change([w](MachineAccess& m) { m.cpu.SetDE(w); });
        case 3: return change([w](MachineAccess& m) { m.cpu.SetHL(w); });
        case 4: return change([w](MachineAccess& m) { m.cpu.PC = w; });
        case 5: return change([w](MachineAccess& m) { m.cpu.SP = w; });
        // The memory list address is window state, not machine state, so it needs no change and
        // closes at once below.
        case 6: memAddress = w; break;
        case 7: case 8: case 9: case 10: case 11:
            // Tags 7..11 are the stack words at SP+0..SP+8, for example tag 9 writes the word at
            // SP+4.
            return change([w, n = 2 * (tag - 7)](MachineAccess& m) {
                m.memory.WriteWord(static_cast<uint16_t>(m.cpu.SP + n), w);
            });
        case 12:
            if (v >= 128) {
                Beep();
                return false;
            }
            return change([w](MachineAccess& m) { m.memory.SetPagingRegister(static_cast<uint8_t>(w)); });
        case 21: case 22: case 23: case 24: case 25: case 26:
            // tag - 20 gives breakpoint numbers 1..6.
            run.SetBp(tag - 20, static_cast<uint16_t>(v), true);
            break;
        case kStepCopy:
        case kStepFill:
            rangeStart = v;
            // countMode picks the Count step (tag + 2) or the End step (tag + 1) for the second
            // value.
            if (countMode)
                next(tag + 2, "text.FillCopy.Count", "Count:");
            else
                next(tag + 1, "text.FillCopy.End", "End:");
            return true;
        case kStepCopy + 1:
        case kStepFill + 1:
        case kStepCopy + 2:
        case kStepFill + 2:
            // A remainder of 1 modulo 10 marks the End step; otherwise the value is a count, so
            // start 0x100 with count 0x10 gives end 0x10F.
            if ((tag % 10) == 1) {
                if (v < rangeStart) {
                    Beep();
                    return false;
                }
                rangeEnd = v;
            } else {
                rangeEnd = rangeStart + v - 1;
            }
            // Copy steps lie below kStepFill: a copy asks for a target address, a fill for a byte.
            if (tag < kStepFill)
                next(kStepCopy + 3, "text.Copy.To", "To:");
            else
                next(kStepFill + 3, "text.Fill.With", "With:");
            return true;
        case kStepCopy + 3:
            copyTarget = v;
            // The range is captured as copies, so the emulation thread reads no window field.
            return change([from = rangeStart, to = rangeEnd, target = copyTarget](MachineAccess& m) {
                dbg::CopyMemory(m.memory, from, to, target);
            });
        case kStepFill + 3:
            if (v > 255) {
                Beep();
                return false;
            }
            return change([from = rangeStart, to = rangeEnd, b = static_cast<uint8_t>(v)](MachineAccess& m) {
                dbg::FillMemory(m.memory, from, to, b);
            });
        default: break;
    }
    CloseEditors();
    FormShow();
    return true;
}

void TFormDebugger::SbCopyClick(bool count) {
    countMode = count;
    OpenValueEditor(0, kStepCopy, dbgwin::Text(kSection, "text.FillCopy.Start", "Start:"), lblTicks);
}

void TFormDebugger::SbFillClick(bool count) {
    countMode = count;
    OpenValueEditor(0, kStepFill, dbgwin::Text(kSection, "text.FillCopy.Start", "Start:"), lblTicks);
}

void TFormDebugger::OpenDumpEditor(uint16_t address, int byteIndex, QLabel* line) {
    if (!MachineReadable()) return;
    uint8_t b[8];
    // The eight addresses wrap at 0xFFFF because of the 16-bit cast.
    for (int i = 0; i < 8; ++i) b[i] = view->ReadByte(static_cast<uint16_t>(address + i));
    dumpAddress = address;
    editTarget = line;
    meEditDump->setInputMask(decimal ? "999 999 999 999 999 999 999 999; "
                                     : ">\\#HH \\#HH \\#HH \\#HH \\#HH \\#HH \\#HH \\#HH; ");
    meEditDump->setText(Q(dbg::FormatBytes(b, decimal)));
    meEditDump->setFixedWidth(QFontMetrics(font()).horizontalAdvance(QString(34, 'M')));
    PlaceOver(meEditDump, line, 8);
    meEditDump->setFocus();
    // Each byte takes a four-character group ('#HH ' in hex), so byte i starts at column 4i and
    // its first digit sits one further in hex.
    meEditDump->setSelection(byteIndex * 4 + (decimal ? 0 : 1), 1);
    EnableControls(false);
}

bool TFormDebugger::DumpEnter() {
    uint8_t b[8];
    const int r = dbg::ParseBytes(meEditDump->text().toStdString(), decimal, b);
    if (r < 0) {
        // A negative result encodes a text position as -r - 2; the selection jumps to that group,
        // for example r = -9 gives caret 7, group 1, selection 5 in hex.
        const int caret = -r - 2;
        meEditDump->setSelection((caret / 4) * 4 + (decimal ? 0 : 1), 1);
        Beep();
        return false;
    }
    // Any non-negative result other than 1 beeps and closes the editor without writing.
    if (r != 1) {
        Beep();
        CloseEditors();
        FormShow();
        return false;
    }
    std::array<uint8_t, 8> bytes;
    std::copy(b, b + 8, bytes.begin());
    PostChange([address = dumpAddress, bytes](MachineAccess& m) { dbg::WriteDumpBytes(m.memory, address, bytes.data()); },
               [this] {
                   CloseEditors();
                   FormShow();
               });
    return true;
}

void TFormDebugger::OpenAsciiEditor(uint16_t address, int charIndex, QLabel* line, int count) {
    if (!MachineReadable()) return;
    QString text;
    for (int i = 0; i < count; ++i) text += QChar(dbg::DumpChar(view->ReadByte(static_cast<uint16_t>(address + i))));
    asciiAddress = address;
    editTarget = line;
    // The length limit keeps the typed text to the count bytes that will be written from
    // asciiAddress.
    meEditAscii->setMaxLength(count);
    meEditAscii->setText(text);
    meEditAscii->setFixedWidth(QFontMetrics(font()).horizontalAdvance(QString(count + 2, 'M')));
    // An 8-character run lies at column 41 of its line, any other count at column 9.
    PlaceOver(meEditAscii, line, count == 8 ? 41 : 9);
    meEditAscii->setFocus();
    meEditAscii->setSelection(charIndex, 1);
    EnableControls(false);
}

void TFormDebugger::AsciiEnter() {
    PostChange([address = asciiAddress, text = meEditAscii->text().toStdU16String()](
                   MachineAccess& m) { dbg::WriteTextBytes(m.memory, address, text); },
               [this] {
                   CloseEditors();
                   FormShow();
               });
}

void TFormDebugger::OpenAsmEditor(uint16_t address, bool preload) {
    if (!MachineReadable()) return;
    asmAddress = address;
    asmPreload = preload;
    asmPrefix->setText(Q(dbg::PaddedWord(address, decimal)) + "  ");
    asmPrefix->adjustSize();
    // Z80 notation allows 15 characters, 8080 notation 13.
    meInlineAsm->setMaxLength(notation ? 15 : 13);
    meInlineAsm->setFixedWidth(QFontMetrics(font()).horizontalAdvance(QString(17, 'M')));
    // The line it lies over: the list line showing the address, else the first one.
    QLabel* over = dumpLines[0];
    // List tags 10..19 map to dumpLines 0..9; an address match counts only while the list shows
    // disassembly.
    for (int t = 10; t < 20; ++t)
        if (TypeIndex() == TypeDisassembling && ListLineAddress(t) == address) over = dumpLines[t - 10];
    PlaceOver(asmPrefix, over, 1);
    meInlineAsm->move(asmPrefix->geometry().right() + 1, asmPrefix->y());
    meInlineAsm->raise();
    meInlineAsm->show();
    meInlineAsm->setFocus();
    if (preload) {
        uint16_t a = address;
        const std::string line = dbg::DisassembleLine(*view, a, decimal, notation);
        // The instruction text is what follows the first 16 characters of the disassembled line.
        meInlineAsm->setText(Q(line.size() > 16 ? line.substr(16) : std::string()));
        meInlineAsm->selectAll();
    } else {
        meInlineAsm->clear();
    }
    EnableControls(false);
}

bool TFormDebugger::AsmEnter() {
    QString typed = meInlineAsm->text();
    // Z80 notation is matched in lower case, 8080 in upper case.
    typed = notation ? typed.toLower() : typed.toUpper();
    uint8_t opcode = 0;
    uint16_t operand = 0;
    const int r = dbg::Assemble(typed.toStdString(), notation, decimal, opcode, operand);
    // A non-negative result is the position of the error; a negative one is minus the instruction
    // length.
    if (r >= 0) {
        Beep();
        meInlineAsm->setSelection(r, 1);
        return false;
    }
    const uint16_t a = static_cast<uint16_t>(asmAddress);
    // The editor stays until the answer, then opens at the next address.
    PostChange(
        [a, r, opcode, operand](MachineAccess& m) {
            m.memory.WriteByte(a, opcode);
            // -2 stores a one-byte operand and -3 a word after the opcode; -1 writes the opcode
            // alone.
            if (r == -2) m.memory.WriteByte(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(operand));
            if (r == -3) m.memory.WriteWord(static_cast<uint16_t>(a + 1), operand);
        },
        [this, next = static_cast<uint16_t>(a - r)] {
            ShowInstructions();
            ShowList();
            OpenAsmEditor(next, asmPreload);
        });
    return true;
}
