#pragma once
// What the window thread does on the machine outside commands, all of it
// here (MachineOwner::Window()). Everything else the windows change goes
// through the owner's commands.
//
// Reads of parts without a lock: the screen, the mouse, the sound driver,
// the system port, the drawn printer and the parallel port are made and
// replaced only by a build or a settings change, and each of those is a
// command that the window thread waits for (or runs itself while closing),
// so no part is replaced under these reads; what they read of a part is
// atomic, the part's own lock guards it, or only a command writes it.
//
// The window thread's own writes:
// - the host mouse (MouseInput): a move goes into the mouse's own hand-over
//   (a single-producer ring, a pending flag), which the slice takes at its
//   start;
// - the mouse's picture geometry (MouseFollowScreenSize): only the moves,
//   on this same thread, read it;
// - the screen's size mode (SetScreenSizeMode): under the tick lock, so the
//   screen tick waits; the slices do not use the size;
// - the joysticks: polled by the controls tick (PollJoysticks) into the
//   bytes the port hooks read, which are atomic; their host controllers
//   opened and closed with the run state (FollowRunState) under the CPU
//   mutex, which the slices hold while they read.

#include <cstdint>
#include <mutex>

#include "machine/printer/Bt100.h"
#include "machine/screen/ScreenDAD85.h"

struct MachineParts;

class WindowSide {
public:
    WindowSide(MachineParts& parts, std::recursive_mutex& cpuMutex, std::recursive_mutex& tickMutex)
        : parts(parts), cpuMutex(cpuMutex), tickMutex(tickMutex) {}

    // The screen: its size mode (-1 without a screen), height in pixels, the
    // wide picture, the full-screen state, and the bitmap the screen view
    // shows (the screen lives as long as the owner).
    int ScreenSizeMode() const;
    int ScreenHeight() const;
    bool ScreenWide() const;
    bool ScreenFullScreen() const;
    ScreenPixels Picture() const;
    // The window's size (0-2, 3 full screen on the window's monitor).
    void SetScreenSizeMode(int size, ScreenOwner* window);

    // The mouse hides the host cursor over the picture.
    bool MouseHidesCursor() const;
    // The host mouse over the picture: a move or button change, and the
    // picture's scale after a size change.
    void MouseInput(int x, int y, int middle, int right, int left);
    void MouseFollowScreenSize();

    // The joysticks: polled by the controls tick; their controllers opened
    // while the machine runs and closed while it is paused.
    void PollJoysticks();
    void FollowRunState(bool paused);

    // The sound driver has an open device stream; a WAV file is being recorded.
    bool SoundOutputOpen() const;
    bool WaveRecording() const;
    // The keyboard swaps Z and Y.
    bool ChangeZy() const;
    // The drawn BT100's dots for the paper window (a single-reader ring the
    // window empties), null without one.
    Bt100::DotQueue* PrinterDots() const;
    // The machine holds the parallel port open (the printer on the LPT).
    bool HoldsParallelPort() const;

private:
    MachineParts& parts;
    std::recursive_mutex& cpuMutex;
    std::recursive_mutex& tickMutex;
};
