/*
 * Drives the machine from the buttons and double clicks: radix and notation toggles, stepping,
 * running, searching and the side windows. Stepping and switching go through RunControl's Post and
 * PostRun, which do the work on the emulation thread and call an answer back here, where
 * EnterStopped or FormShow redraws. Register, flag and tick changes use PostChange instead, after
 * MachineReadable and CanAct allow it. Register double clicks open the value editors, whose Enter
 * handlers do the changing.
 */
#include "tools/debugger/window/FormDebugger.h"
// Run control and the buttons: stepping, running, the side windows, double clicks.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QWindow>

#include <memory>

#include "common/TextUtils.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/owner/MachineView.h"
#include "tools/debugger/DebuggerSettings.h"
#include "tools/debugger/Disassembler.h"
#include "tools/debugger/MemoryEdit.h"
#include "tools/debugger/window/DbgWindowUtils.h"
#include "tools/debugger/window/FormDbgFind.h"
#include "tools/debugger/window/FormDisass.h"
#include "tools/debugger/window/FormPerifStat.h"
#include "tools/debugger/window/FormDebuggerDetail.h"
#include "ui/WindowActivation.h"

using namespace dbgwin::formdebugger;

void TFormDebugger::SbHexDecClick() {
    // The radix applies to every view and editor, so the whole window is redrawn.
    decimal = !decimal;
    FormShow();
}

void TFormDebugger::SbZ80Click() {
    // notation toggles between 0 and 1, and the disassembly window is kept in the same notation.
    notation = 1 - notation;
    sbZ80->setText(notation ? "Z80" : "8080");
    disass->SetNotation(notation);
    EnterStopped();
}

void TFormDebugger::SbTo0Click() {
    // Only the current list source loses its offset; the others keep theirs.
    listOffsets[SourceIndex()] = 0;
    EnterStopped();
}

void TFormDebugger::SbStepClick() {
    run.Post([this] { run.Step(); }, [this] { EnterStopped(); });
}

void TFormDebugger::SbStepOverClick() {
    // A call runs in slices until the stop's answer opens the window again;
    // anything else is one step, and the window shows it here.
    run.PostRun([this] { return run.StepOver(); }, [this] {
        if (run.Stopped()) EnterStopped();
    });
}

void TFormDebugger::SbStepOutClick() {
    run.PostRun([this] { return run.StepOut(); }, [this] {
        if (run.Stopped()) EnterStopped();
    });
}

void TFormDebugger::SbToNextClick() {
    // No answer is posted, so this window does not redraw here.
    run.PostRun([this] { return run.RunToNext(); });
}

void TFormDebugger::SbRunClick(QObject* sender) {
    // Starting from a stop must pass CanAct, which beeps when it refuses.
    if (run.Stopped() && !CanAct(true, true)) return;
    SaveSettings();
    run.PostRun([this] { return run.Run(); });
    if (sender) hide();
    disass->hide();
    find->hide();
    // Tag records whether the peripheral window was open just before it is hidden.
    perifStat->Tag = perifStat->isVisible() ? 1 : 0;
    perifStat->hide();
}


void TFormDebugger::SbFindClick() {
    PlaceNextTo(find);
    find->show();
    find->raise();
}

void TFormDebugger::SbDisassClick() {
    PlaceNextTo(disass);
    disass->show();
    disass->raise();
}

void TFormDebugger::SbPerifStatClick() {
    PlaceNextTo(perifStat);
    perifStat->setVisible(!perifStat->isVisible());
    // Tag follows the new visibility, and the window is refreshed only when it was opened.
    perifStat->Tag = perifStat->isVisible() ? 1 : 0;
    if (perifStat->isVisible()) perifStat->UpdateView();
}

void TFormDebugger::FindNext(bool newSearch) {
    if (!MachineReadable()) return;
    // The search starts from the list base; a hit shows the found address at the top of the memory
    // list.
    if (dbg::FindNext(*view, find->GetPattern(), search, newSearch, ListBase())) {
        memAddress = search.current;
        listOffsets[SrcMem] = 0;
        SetSource(SrcMem);
        ShowList();
    } else {
        prompts->Information(QApplication::activeWindow(), dbgwin::Text(kSection, "err.Find.Title", "Find"),
                             dbgwin::Text(kSection, "err.Find.Message", "The pattern was not found."));
    }
    // The keyboard returns to this window whether or not the pattern was found.
    TakeKeyboard();
}

void TFormDebugger::TakeKeyboard() {
    raise();
    // From one of its own side windows Qt would set the focus itself, with
    // the last event's time, and lose it to the window manager still
    // answering Qt's requests for that side window from the same clicks.
    const QWindow* self = windowHandle();
    const QWindow* focus = QGuiApplication::focusWindow();
    // Only when the focus is on one of its own side windows is activation left to the window
    // manager; otherwise, or when that request fails, Qt activates the window.
    if (self && focus && focus != self && self->isAncestorOf(focus) && AskManagerToActivate(this)) return;
    activateWindow();
}

void TFormDebugger::FlagsDblClick(int tag) {
    if (!MachineReadable() || !CanAct(true, true) || tag < 0 || tag > 5) return;
    PostChange(
        [tag](MachineAccess& machine) {
            // Tags 0..4 flip the 8080 flag bits S, Z, AC, P and CY; tag 5 toggles INTE.
            static const uint8_t bits[5] = {0x80, 0x40, 0x10, 0x04, 0x01};
            ChipCpu8080& cpu = machine.cpu;
            if (tag < 5) cpu.F ^= bits[tag];
            else cpu.SetInte(cpu.INTE ? 0 : 1);
        },
        [this] { EnterStopped(); });
}

void TFormDebugger::ResetTicks() {
    if (!MachineReadable() || !CanAct(true, true)) return;
    PostChange(
        [](MachineAccess& machine) {
            // The scheduled devices count on this clock.
            machine.cpu.SyncDevices();
            machine.cpu.TotalClock = 0;
            machine.cpu.ResetEventClock();
        },
        [this] { ShowRegisters(); });
}

void TFormDebugger::RegsDblClick(int tag) {
    if (!MachineReadable() || !CanAct(true, true)) return;
    const CpuRegisters r = view->Registers();
    const MemorySwitches m = view->Switches();
    // Tags 0..5 edit the registers, 6 the memory list address (only while the list shows memory),
    // 7..11 the stack words at SP+0..SP+8, and 12 the paging register (only when the machine
    // pages).
    const uint16_t values[6] = {r.af, r.bc, r.de, r.hl, r.pc, r.sp};
    const char* const names[6] = {"AF:", "BC:", "DE:", "HL:", "PC:", "SP:"};
    if (tag >= 0 && tag < 6) {
        OpenValueEditor(values[tag], tag, names[tag], regs[tag]);
    } else if (tag == 6) {
        if (SourceIndex() == SrcMem) OpenValueEditor(memAddress, 6, "MEM:", lblListAddr);
    } else if (tag >= 7 && tag <= 11) {
        const int n = 2 * (tag - 7);
        OpenValueEditor(view->ReadWord(static_cast<uint16_t>(r.sp + n)), tag, QString("(SP+%1):").arg(n),
                        spWords[tag - 7]);
    } else if (tag == 12 && m.paging) {
        OpenValueEditor(m.pagingRegister, 12, "MM:", lblMM);
    }
}

void TFormDebugger::LblAllRamDblClick() {
    if (!CanAct(true, true)) return;
    // The flag is shared because the switch runs on the emulation thread and its answer runs here
    // later; nothing is redrawn when no switch happened.
    auto done = std::make_shared<bool>(false);
    run.Post([this, done] { *done = run.SwitchAllRam(); }, [this, done] {
        if (!*done) return;
        FormShow();
        if (onSwitched) onSwitched();
    });
}

void TFormDebugger::LblRemapDblClick() {
    if (!CanAct(true, true)) return;
    auto done = std::make_shared<bool>(false);
    run.Post([this, done] { *done = run.SwitchRemap(); }, [this, done] {
        if (!*done) return;
        FormShow();
        if (onSwitched) onSwitched();
    });
}

void TFormDebugger::NestingsDblClick() {
    if (!CanAct(true, true) || nestingDepth <= 0) return;
    // nestings[0] is the most recently stored one: its address and offset are restored and the
    // rest shift down one place.
    memAddress = nestings[0].base;
    listOffsets[SrcMem] = nestings[0].offset;
    for (int i = 0; i + 1 < nestingDepth; ++i) nestings[i] = nestings[i + 1];
    --nestingDepth;
    SetSource(SrcMem);
    SetType(TypeDisassembling);
    ShowNestings();
    ShowList();
}
