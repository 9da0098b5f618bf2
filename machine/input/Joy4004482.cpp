/*
 * Turns host key states or host game-controller input into the active-low bytes of one or two
 * joystick connectors and hands them to 8255 port reads. The constructor copies the rows, hooks
 * port A and/or port B (keeping the previous hooks, which the destructor restores) and opens the
 * controllers. Poll, on the controls tick, rebuilds the bytes; the hooks only read them. Poll does
 * nothing from ReleaseDevices until the next AcquireDevices ends.
 */
#include "machine/input/Joy4004482.h"

#include <cmath>
#include <cstring>

#include "machine/pio/IifGPIO.h"

namespace {
bool IsController(int32_t type) {
    return type == JoyRow::kAxes || type == JoyRow::kPov || type == JoyRow::kButtons;
}
// An unassigned button (-1) or one outside 0-31 never counts as pressed; otherwise bit 7 of its
// state byte decides.
bool Pressed(const HostJoystickState& s, int32_t button) {
    return button >= 0 && button < 32 && (s.buttons[button] & 0x80);
}
}  // namespace

Joy4004482::Joy4004482(IifGPIO& gpio, int mode, const JoyRow* rowsIn, const HostKeyState* keys,
                       const Guid* controllers)
    : gpio(gpio), mode(mode), keys(keys), haveControllers(controllers != nullptr) {
    // FFh is every line released, what the hooks show until Poll writes.
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    if (mode == kBoth) {
        slotCount = 2;
        if (rowsIn) {
            rows[0] = rowsIn[0];
            rows[1] = rowsIn[1];
        }
        if (controllers) {
            controller[0] = controllers[0];
            controller[1] = controllers[1];
        }
        // Both slots then share one controller: only slot 0 opens and polls it, and slot 1 reads
        // the same state through its own row.
        sameDevice = rows[0].device >= 0 && rows[0].device == rows[1].device && IsController(rows[0].type) &&
                     IsController(rows[1].type);
    } else {
        if (rowsIn) rows[0] = rowsIn[0];
        if (controllers) controller[0] = controllers[0];
    }
    if (mode == kBoth || mode == kFirstOnly)
        previousA = gpio.pio.SetInputHook(ChipPIO8255::kPortA, MakeClosure<&Joy4004482::OnPortARead>(this));
    if (mode == kBoth || mode == kSecondOnly)
        previousB = gpio.pio.SetInputHook(ChipPIO8255::kPortB, MakeClosure<&Joy4004482::OnPortBRead>(this));
    AcquireDevices();
}

Joy4004482::~Joy4004482() {
    ReleaseDevices(1);
    if (mode == kBoth || mode == kFirstOnly) gpio.pio.SetInputHook(ChipPIO8255::kPortA, previousA);
    if (mode == kBoth || mode == kSecondOnly) gpio.pio.SetInputHook(ChipPIO8255::kPortB, previousB);
}

void Joy4004482::AcquireDevices() {
    // Poll does nothing while the devices change.
    stopped = true;
    for (int i = 0; i < slotCount; ++i) {
        if (sameDevice && i == 1) break;
        const JoyRow& row = rows[i];
        if (!IsController(row.type)) continue;
        // A device still open is kept; a new one is opened only when controllers were given and
        // the row names one, and one that fails to open is dropped.
        if (!device[i]) {
            if (!haveControllers || row.device < 0) continue;
            device[i] = CreateHostJoystick();
            if (!device[i]->Open(controller[i])) {
                device[i].reset();
                continue;
            }
        }
    }
    stopped = false;
}

void Joy4004482::ReleaseDevices(int release) {
    stopped = true;
    // With 0 only polling stops; the devices stay open for the next AcquireDevices.
    if (!release) return;  // the controllers are polled: nothing to stop
    for (auto& d : device) d.reset();
}

int Joy4004482::AxesSector(int32_t x, int32_t y, int32_t sensitivity) {
    if (sensitivity < 0) sensitivity = 0;
    if (sensitivity > 100) sensitivity = 100;
    double radius = std::sqrt(double(x) * x + double(y) * y);
    if (radius <= 0) return -1;  // the centre is neutral whatever the sensitivity
    // A radius of 128 counts as 100 percent: x 64, y 0 gives 50, inside the dead zone at
    // sensitivity 60.
    if (int(std::trunc(radius / 128.0 * 100.0)) < sensitivity) return -1;
    // The angle from straight up is acos of y over the radius, clamped against rounding; x below 0
    // mirrors it into 180-360 degrees, so angles run clockwise.
    double c = double(y) / radius;
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    double angle = std::acos(c) * 180.0 / 3.14159265358979323846;
    if (x < 0) angle = 360.0 - angle;
    // Adding half a sector centres each on its direction: 90 degrees gives 2 (right), 350 gives 8,
    // which the mask turns into 0 (up).
    int sector = int(std::trunc((angle + 22.5) / 45.0));
    return sector & 7;
}

int Joy4004482::PovSector(uint32_t value) {
    if ((value & 0xFFFF) == 0xFFFF) return -1;
    // Rounds up to whole 45-degree steps: 0 gives 0 (up), 4500 gives 1, 4501 gives 2.
    return int((value + 4499) / 4500);
}

// Diagonals clear two bits: sector 1 clears up and right, giving F9h.
uint8_t Joy4004482::SectorByte(int sector) {
    switch (sector) {
        case 0: return uint8_t(0xFF & ~kUp);
        case 1: return uint8_t(0xFF & ~(kUp | kRight));
        case 2: return uint8_t(0xFF & ~kRight);
        case 3: return uint8_t(0xFF & ~(kDown | kRight));
        case 4: return uint8_t(0xFF & ~kDown);
        case 5: return uint8_t(0xFF & ~(kDown | kLeft));
        case 6: return uint8_t(0xFF & ~kLeft);
        case 7: return uint8_t(0xFF & ~(kUp | kLeft));
        default: return 0xFF;
    }
}

uint8_t Joy4004482::KeysByte(const JoyRow& row, const uint8_t* keyState) {
    uint8_t b = 0xFF;
    auto down = [&](int32_t index) {
        // The key-state entry is indexed by the key's code from JoyKeyTable; an index outside the
        // table is never down.
        return index >= 0 && index < kJoyKeyCount && (keyState[JoyKeyTable[index].vk] & KeyState::kDown);
    };
    if (down(row.left)) b &= uint8_t(~kLeft);
    if (down(row.right)) b &= uint8_t(~kRight);
    if (down(row.up)) b &= uint8_t(~kUp);
    if (down(row.down)) b &= uint8_t(~kDown);
    if (down(row.fire)) b &= uint8_t(~kFire);
    return b;
}

uint8_t Joy4004482::ControllerByte(const JoyRow& row, const HostJoystickState& s) {
    uint8_t b = 0xFF;
    switch (row.type) {
        case JoyRow::kButtons:
            if (Pressed(s, row.left)) b &= uint8_t(~kLeft);
            if (Pressed(s, row.right)) b &= uint8_t(~kRight);
            if (Pressed(s, row.up)) b &= uint8_t(~kUp);
            if (Pressed(s, row.down)) b &= uint8_t(~kDown);
            if (Pressed(s, row.fire)) b &= uint8_t(~kFire);
            return b;
        // y is negated because AxesSector takes y up positive.
        case JoyRow::kAxes: b = SectorByte(AxesSector(s.x, -s.y, row.sensitivity)); break;
        case JoyRow::kPov: b = (row.pov >= 0 && row.pov < 4) ? SectorByte(PovSector(s.pov[row.pov])) : 0xFF; break;
        default: return 0xFF;
    }
    // The fire bit comes only from the fire button.
    b |= kFire;
    if (Pressed(s, row.fire)) b &= uint8_t(~kFire);
    return b;
}

void Joy4004482::Poll() {
    if (stopped) return;
    uint8_t keyState[KeyState::kCount];
    // The key state is read only when a row uses keys; with no source, or a failed read, every key
    // is up.
    if (rows[0].type == JoyRow::kKeys || (slotCount == 2 && rows[1].type == JoyRow::kKeys)) {
        if (!keys || !keys->GetKeyboardState(keyState)) std::memset(keyState, 0, sizeof keyState);
    }
    bool haveState = false;
    for (int i = 0; i < slotCount; ++i) {
        const JoyRow& row = rows[i];
        if (row.type == JoyRow::kKeys) {
            bytes[i] = KeysByte(row, keyState);
            continue;
        }
        if (!IsController(row.type)) {
            bytes[i] = 0xFF;
            continue;
        }
        // Slot 1 of a shared controller uses lastState from slot 0 in this call; without one it
        // returns, keeping its previous byte.
        if (sameDevice && i == 1) {
            if (!haveState) return;
        } else {
            // A closed device or a failed poll leaves the slot's byte as it was.
            if (!device[i] || !device[i]->IsOpen()) continue;
            if (!device[i]->Poll(lastState)) {
                if (sameDevice) return;
                continue;
            }
            haveState = true;
        }
        bytes[i] = ControllerByte(row, lastState);
    }
}

void Joy4004482::OnPortARead() {
    // The relaxed load reads what the controls tick last stored; port C bit 4 clear shows FFh.
    gpio.SetPortInput(0, gpio.GetPortOutputBit(2, 4) ? bytes[0].load(std::memory_order_relaxed) : uint8_t(0xFF));
}

void Joy4004482::OnPortBRead() {
    // Port B shows the last slot: slot 1 in kBoth, slot 0 when only the second connector is used.
    const int last = slotCount - 1;
    gpio.SetPortInput(1, gpio.GetPortOutputBit(2, 0) ? bytes[last].load(std::memory_order_relaxed) : uint8_t(0xFF));
}
