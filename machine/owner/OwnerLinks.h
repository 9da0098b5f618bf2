#pragma once
// What the machine owner needs from the windows, and what it tells them.
// The shell implements these; tests implement fakes.

#include <cstdint>
#include <string>

#include "machine/owner/DebuggerHold.h"
#include "machine/storage/RomFile.h"

class ChipCpu8080;
class ChipMemory;
class IifTape;
struct MachineSettings;

// The debugger's side of the CPU slice.
class DebuggerLink {
public:
    // 1 when an active breakpoint stands at pc.
    virtual int IsBreakpoint(uint16_t pc) = 0;
    // Executes one instruction, stores its cycles; 1 when the step over or
    // step out (how) is complete.
    virtual int StepWatchingReturn(DebuggerState how, int32_t& cycles) = 0;
    // False when no breakpoint is active; asked once per slice, so that a
    // slice without breakpoints skips IsBreakpoint.
    virtual bool AnyBreakpoint() = 0;
    // Pauses and opens the debugger on a machine that a slice stopped (a
    // breakpoint, a finished step over or out): the stop's answer, on the
    // thread of the owner's answer poster.
    virtual void OpenDebugger() = 0;
    // The machine the debugger's work runs on, handed over by the owner while
    // it holds the machine: when the link is set and after every build.
    virtual void AttachMachine(ChipCpu8080* cpu, ChipMemory* memory, int model) = 0;

protected:
    ~DebuggerLink() = default;
};

// The tape browser's side of the machine. Its requests (stop the tape, a
// new tape file, append the recorded block) reach it as the answers of
// MachineOwner::HoldForWindow, not through this link.
class TapeBrowserLink {
public:
    // The tape interface to drive, handed over while the owner holds the
    // machine (a build, the link set); null while there is none. The browser
    // answers its events on the emulation thread and changes it from the
    // window thread only through the owner's posted commands.
    virtual void SetTapeDevice(IifTape* tape) = 0;
    // False on the model without a tape interface: hide the window and its menu item.
    virtual void SetAvailable(bool available) = 0;
    virtual bool IsActiveWindow() = 0;
    // Busy with a dialog, a long operation or a request of its own: the
    // keyboard is not scanned meanwhile.
    virtual bool Busy() = 0;
    virtual void PeriodicUpdate() = 0;

protected:
    ~TapeBrowserLink() = default;
};

// An attached action recording, as far as the CPU slice needs it.
class RecordingLink {
public:
    virtual bool IsRecording() const = 0;
    // The slice's periodic flush, on the emulation thread with the machine's CPU.
    virtual void Flush(ChipCpu8080& cpu) = 0;

protected:
    ~RecordingLink() = default;
};

// The printer's paper window. The owner attaches a drawn BT100 (640 x 820)
// and detaches it (0, 0) before the printer goes; the window then asks the
// owner for the printer's dot queue and clears it through the owner.
class PrinterPaperLink {
public:
    virtual void AttachPrinter(int width, int height) = 0;

protected:
    ~PrinterPaperLink() = default;
};

// What the owner tells the main window. Calls made from the timer thread
// (RepaintScreen, ShowCpuUsage, Relayout, ControlsChanged) must be posted to
// the GUI thread by the implementation; the others come from the thread that
// called the owner.
class OwnerView {
public:
    virtual void RepaintScreen() = 0;
    virtual void ShowCpuUsage(const std::string& text) = 0;
    virtual void Relayout() = 0;
    // Run state changed by SetPause: paused 1/0, whether the screen and
    // controls timers follow. The window switches the button image, the
    // joystick devices, its controls timer and the paused menu check.
    virtual void RunStateChanged(int paused, bool alsoRefreshTimers) = 0;
    virtual void ShowModel(int model) = 0;
    virtual void ShowMute(bool mute) = 0;
    virtual void SetLed(int index, bool on) = 0;  // 0 yellow, 1 red, 2 blue
    virtual void ShowDiskIcon(int image) = 0;
    virtual void ShowTapeIcon(int image) = 0;
    // The debugger's panel hints on or off (change code 28).
    virtual void ShowDebuggerHints(bool show) = 0;
    // What the controls tick shows (LEDs, disk and tape activity) changed in
    // the slices (at a keyboard step, at most every 20 ms of emulated time):
    // a controls tick that stopped for want of work starts again.
    virtual void ControlsChanged() = 0;
    // The settings the machine now has, after a build, a settings change or a
    // snapshot's switch (a drive image that would not mount has left them):
    // the window keeps them in its document.
    virtual void SettingsChanged(const MachineSettings& now) = 0;

protected:
    ~OwnerView() = default;
};

