#include "machine/owner/SliceRunner.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "machine/core/ModelCapabilities.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/input/Joy4004482.h"
#include "machine/input/Mouse.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/owner/MachineParts.h"
#include "machine/pio/SystemPIO.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/sound/SoundDriver.h"
#include "machine/storage/Pmd32.h"
#include "machine/tape/IifTape.h"
#include "machine/tape/TapeTraps.h"

int64_t SliceRunner::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t SliceRunner::NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int SliceRunner::CpuUsagePercent(int64_t busy, int64_t elapsedMs) {
    if (elapsedMs <= 0) return 100;
    int64_t usage = busy / 10 / elapsedMs;  // busy in us: us * 100 / (ms * 1000)
    return static_cast<int>(std::min<int64_t>(usage, 100));
}

int SliceRunner::SlicesDue(int64_t sinceNs, int64_t periodNs, int perWake, int64_t& owedNs, bool keyWaiting) {
    if (periodNs <= 0 || perWake <= 0) return 0;
    if (sinceNs <= 0 || sinceNs > 4 * perWake * periodNs) {
        owedNs = 0;
        return perWake;
    }
    owedNs += sinceNs;
    // Rounded, so that a wake-up a little early and one a little late both
    // run perWake instead of one less and one more.
    int64_t due = (owedNs + periodNs / 2) / periodNs;
    if (due <= 0) {
        if (!keyWaiting || owedNs < -periodNs / 2) return 0;
        due = 1;  // the key's slice, owed back
    }
    if (due > 2 * perWake) {
        owedNs = 0;
        return 2 * perWake;
    }
    owedNs -= due * periodNs;
    return int(due);
}

SliceRunner::SliceEnd SliceRunner::CpuSlice(int64_t startNs) {
    if (parts.sound && parts.sound->MixSlice()) return SliceEnd::Skipped;
    // Host key events due by now reach the matrix before the slice runs; a
    // tap waits for the machine to have read it.
    if (parts.keyEvents.Apply(parts.keys, keyClock, parts.systemPio.get()) && parts.systemPio)
        parts.systemPio->ScanAfterKeyEvents();

    ChipCpu8080& c = *parts.cpu;
    const int model = parts.model;
    const DebuggerState how = debugger.load();
    DebuggerLink* const link = parts.debugger;
    const ModelCapabilities& has = Capabilities(model);
    const bool traps = has.tapeTraps && parts.recording == nullptr && parts.tape && parts.tape->GetFastMode();
    const bool stepping = (how == DebuggerState::StepOver || how == DebuggerState::StepOut) && link;
    DebuggerLink* const breakpoints = (link && link->AnyBreakpoint()) ? link : nullptr;
    const bool compatibility = has.compatibilityMode && parts.compatibilityMode.load() != 0;
    // A PC that never matches stands for an inactive trap.
    const int32_t blockPc = traps ? TapeTraps::BlockRoutine(model) : -1;
    const int32_t bytePc = traps ? TapeTraps::ByteRoutine(model) : -1;
    std::optional<TapeTraps> trap;
    if (traps) trap.emplace(model, *parts.tape, c);
    int32_t extra = 0;
    bool stop = false;
    bool held = false;
    // Each time more than 12 cycles have gathered, 12 of them stretch the
    // clocks by one; without a branch, as n is often 0.
    auto stretch = [&c, &extra](int32_t cycles) {
        extra += cycles;
        const int32_t n = (extra - 1) / 12;
        extra -= n * 12;
        c.SliceClock += n;
        c.LastCycles += n;
        c.TotalClock += static_cast<uint32_t>(n);
    };

    // A trap works on the tape between two instructions: the devices are
    // brought there first, and its changes may move their events.
    auto trapped = [&c, &trap](void (TapeTraps::*routine)(uint16_t), uint16_t pc) {
        c.SyncDevices();
        ((*trap).*routine)(pc);
        c.ScheduleEvents();
    };
    // The mouse's host moves go in here, with the devices brought to this
    // boundary first, so it counts no cycle from before a move.
    if (parts.mouse) {
        c.SyncDevices();
        parts.mouse->TakeHostInput();
    }
    // Settings, snapshots and requests may have changed the devices since
    // the last slice.
    c.ScheduleEvents();

    if (!breakpoints && !compatibility && !stepping) {
        // Nothing to watch but the tape traps.
        while (c.SliceClock < kSliceCycles) {
            const int32_t pc = c.PC;
            if (pc == blockPc) [[unlikely]]
                trapped(&TapeTraps::Block, static_cast<uint16_t>(pc));
            else if (pc == bytePc) [[unlikely]]
                trapped(&TapeTraps::Byte, static_cast<uint16_t>(pc));
            stretch(c.Step());
            if (hold.load(std::memory_order_relaxed)) [[unlikely]] {
                held = true;
                break;
            }
        }
    } else {
        while (c.SliceClock < kSliceCycles) {
            const uint16_t pc = c.PC;
            if (breakpoints && breakpoints->IsBreakpoint(pc) == 1) {
                stop = true;
                break;
            }
            if (compatibility && pc == 0xE04C && !parts.memory->GetAllRamFlag()) c.PC = 0xFFF0;
            if (pc == blockPc)
                trapped(&TapeTraps::Block, pc);
            else if (pc == bytePc)
                trapped(&TapeTraps::Byte, pc);
            int32_t cycles = 0;
            if (!stepping) {
                cycles = c.Step();
            } else if (link->StepWatchingReturn(how, cycles) == 1) {
                stop = true;
                break;
            }
            stretch(cycles);
            if (hold.load(std::memory_order_relaxed)) [[unlikely]] {
                held = true;
                break;
            }
        }
    }
    // Between slices the devices are where per-instruction hooks would have
    // them, for the windows, the snapshots and the recordings.
    c.SyncDevices();
    if (!stop && !held) {
        c.SliceClock -= kSliceCycles;
        keyClock += kSliceCycles;
        // The only writer of the key matrix besides the key events above.
        if (++keyboardSlices >= kKeyboardSlices) {
            keyboardSlices = 0;
            if (parts.systemPio && keyboardFree.load(std::memory_order_relaxed)) parts.systemPio->ScanKeyboard();
            if (parts.view) {
                const int64_t shown = (parts.systemPio ? parts.systemPio->leds.load() : 0) |
                                      int64_t(parts.pmd32 ? parts.pmd32->GetActivity() + 1 : 0) << 8 |
                                      int64_t(parts.tape ? parts.tape->GetActivity() + 1 : 0) << 32;
                if (shown != controlsShown) {
                    controlsShown = shown;
                    parts.view->ControlsChanged();
                }
            }
        }
        const int32_t count = sliceCount.fetch_add(1) + 1;
        if (parts.recording && parts.recording->IsRecording() && count % kRecordingFlushSlices == 0) parts.recording->Flush(*parts.cpu);
        const int32_t since = videoSlices.load(std::memory_order_relaxed) + 1;
        videoSlices.store(since >= kVideoInterruptSlices ? 0 : since, std::memory_order_relaxed);
        // Only a build with the video-interrupt port raises it; an enable
        // left over from another model does not.
        ScreenDAD85* const screen = parts.screen.get();
        if (since >= kVideoInterruptSlices && parts.videoInterrupt && screen && screen->IsVideoInterruptEnabled())
            c.Interrupt();
    }
    busyNs.fetch_add(NowNs() - startNs);
    return stop ? SliceEnd::Stopped : held ? SliceEnd::Held : SliceEnd::Ran;
}

void SliceRunner::ScreenTick() {
    ScreenDAD85* const screen = parts.screen.get();
    if (firstScreenTick) {
        firstScreenTick = false;
        nextUsageMs = NowMs() + 1000;
    }
    if (screen) {
        if (blinkAccumulator < 500) {
            blinkAccumulator += kScreenIntervalMs;
        } else {
            blinkAccumulator = 0;
            screen->SetBlinkPhase(!screen->GetBlinkPhase());
        }
    }
    phase = (phase + 1) % 5;
    switch (phase) {
        case 0:
            if (parts.memory && screen && screen->PaintIfChanged(parts.memory->GetVideoRam()) &&
                parts.view)
                parts.view->RepaintScreen();
            break;
        case 1: {
            const int64_t now = NowMs();
            if (now < nextUsageMs) break;
            const int usage = CpuUsagePercent(busyNs.exchange(0) / 1000, now - nextUsageMs + 1000);
            if (parts.view) parts.view->ShowCpuUsage(std::to_string(usage) + "%");
            nextUsageMs = now + 1000;
            break;
        }
        case 2:
            if (parts.systemPio && screen) {
                SystemPIO& pio = *parts.systemPio;
                const uint8_t word = pio.changeWord.load();
                if (word & 1) {
                    const bool wide = (word & 0xFE) != 0;
                    if (wide != screen->IsWideMode()) {
                        screen->SetWideMode(wide);
                        if (screen->GetSizeMode() != 3 && parts.view) parts.view->Relayout();
                    }
                    pio.changeWord.fetch_and(static_cast<uint8_t>(~1));
                }
            }
            break;
        default:
            break;
    }
}

bool SliceRunner::ControlsTick(bool tapeBrowserIdle) {
    OwnerView* const view = parts.view;
    TapeBrowserLink* const browser = parts.tapeBrowser;
    if (browser) browser->PeriodicUpdate();
    if (parts.systemPio) {
        const bool browserActive = browser && browser->IsActiveWindow();
        keyboardFree.store(!browserActive && tapeBrowserIdle, std::memory_order_relaxed);
        const uint8_t leds = parts.systemPio->leds.load();
        if (view)
            for (int i = 0; i < 3; ++i) view->SetLed(i, (leds >> i) & 1);
    }
    if (parts.pmd32) {
        const int a = parts.pmd32->GetActivity();
        if (a + 1 != diskShown) {
            if (diskShown != 0 && a == 0) {
                if (diskHold != 0)
                    diskHold--;
                else
                    diskHold = 50;
            }
            if (diskHold == 0 || a > 0) {
                if (view) view->ShowDiskIcon(a);
                diskShown = a + 1;
            }
        }
    } else if (diskShown != 0) {
        diskShown = 0;
        if (view) view->ShowDiskIcon(0);
    }
    if (parts.tape) {
        const int a = parts.tape->GetActivity();
        if (a != tapeShown) {
            tapeShown = a;
            if (view) view->ShowTapeIcon(a);
        }
    }
    // diskShown is the shown activity + 1: 1 for a dark icon.
    return parts.joystick || diskShown > 1 || diskHold != 0 || tapeShown != 0;
}
