/*
 * Answers the window's questions about the current machine parts and passes its input on to them.
 * When a part is missing, a query returns a neutral value instead: -1 for the size mode, 0, false
 * or nullptr. Size-mode changes are made under tickMutex, and joystick acquire and release happen
 * under cpuMutex, so neither overlaps the work that runs under those locks.
 */
#include "machine/owner/WindowSide.h"

#include "machine/input/Joy4004482.h"
#include "machine/input/Mouse.h"
#include "machine/owner/MachineParts.h"
#include "machine/owner/SettingsApplier.h"
#include "machine/pio/SystemPIO.h"
#include "machine/sound/SoundDriver.h"
#include "platform/ParPort.h"

int WindowSide::ScreenSizeMode() const { return parts.screen ? parts.screen->GetSizeMode() : -1; }

int WindowSide::ScreenHeight() const { return parts.screen ? parts.screen->Height() : 0; }

bool WindowSide::ScreenWide() const { return parts.screen && parts.screen->IsWideMode(); }

bool WindowSide::ScreenFullScreen() const { return parts.screen && parts.screen->IsFullScreen(); }

ScreenPixels WindowSide::Picture() const { return ScreenPixels(parts.screen.get()); }

void WindowSide::SetScreenSizeMode(int size, ScreenOwner* window) {
    if (!parts.screen) return;
    // The lock is taken only once a screen exists, and it is held across SetSizeMode.
    std::lock_guard<std::recursive_mutex> lock(tickMutex);
    parts.screen->SetSizeMode(size, window);
}

bool WindowSide::MouseHidesCursor() const { return parts.mouse && parts.mouse->hideCursor; }

void WindowSide::MouseInput(int x, int y, int middle, int right, int left) {
    if (parts.mouse) parts.mouse->Move(x, y, middle, right, left);
}

void WindowSide::MouseFollowScreenSize() {
    if (!parts.mouse || !parts.screen) return;
    const int mode = parts.screen->GetSizeMode();
    // Mode 3 gives the mouse geometry 2 with no offset. Any other mode m gives m + 1 with the
    // toolbar offset, so mode 0 gives 1 and mode 1 gives 2.
    if (mode == 3)
        parts.mouse->SetGeometry(2, 0, 0);
    else
        parts.mouse->SetGeometry(mode + 1, 0, SettingsApplier::kMouseToolBarOffset);
}

void WindowSide::PollJoysticks() {
    if (parts.joystick) parts.joystick->Poll();
}

void WindowSide::FollowRunState(bool paused) {
    // The CPU lock is taken before the joystick test, so the devices change between slices and not
    // during one.
    std::lock_guard<std::recursive_mutex> lock(cpuMutex);
    if (!parts.joystick) return;
    if (paused)
        parts.joystick->ReleaseDevices(0);
    else
        parts.joystick->AcquireDevices();
}

bool WindowSide::SoundOutputOpen() const { return parts.sound && parts.sound->IsStreamOpen(); }

bool WindowSide::WaveRecording() const { return parts.sound && parts.sound->IsRecording(); }

// Only the value 1 counts; any other value of changeZy gives false.
bool WindowSide::ChangeZy() const { return parts.systemPio && parts.systemPio->changeZy == 1; }

Bt100::DotQueue* WindowSide::PrinterDots() const { return parts.bt100 ? parts.bt100->GetDotQueue() : nullptr; }

bool WindowSide::HoldsParallelPort() const { return parts.parallelPort && parts.parallelPort->IsOpen(); }
