/*
 * Simulates the BT100 plotter mechanism, or passes its lines to a real one on a parallel port, by
 * hooking one 8255 output port and one half of port C on the general-purpose interface. A
 * program's writes to the line port reach OnPortWrite or OnDataWrite through the output hook. A
 * read of the sensor half of port C reaches OnStatusRead through the input hook, which merges the
 * sensor nibble into port C's input. Bt100 advances head and paper in Tick, driven as the CPU's
 * cycle hook, and Quiet tells the CPU how far it may run before the next step. Each constructor
 * keeps the hooks it replaces and its destructor puts them back, so objects sharing these hooks
 * must be destroyed in reverse order of creation.
 */
#include "machine/printer/Bt100.h"

#include <algorithm>

#include "common/Startup.h"
#include "machine/pio/IifGPIO.h"
#include "platform/ParPort.h"

namespace {
// Side 1 uses port B and the lower half of port C; every other side value maps to port A and the
// upper half.
int LinePort(int side) { return side == 1 ? 1 : 0; }
int SensorHook(int side) { return side == 1 ? ChipPIO8255::kPortCLower : ChipPIO8255::kPortCUpper; }

// Merges the sensor nibble (bits 4-7) into port C for the side.
void PutSensors(IifGPIO& gpio, int side, uint8_t nibble) {
    uint8_t out = gpio.GetPortOutput(2);
    // Side 1 shifts the nibble down into C0-C3, and the other half keeps port C's output value;
    // e.g. side 1, nibble 0xE0, output 0x5A gives 0x0E | 0x50 = 0x5E.
    uint8_t value = side == 1 ? uint8_t((nibble >> 4) | (out & 0xF0)) : uint8_t(nibble | (out & 0x0F));
    gpio.SetPortInput(2, value);
}
}  // namespace

// --- Bt100 ---

Bt100::Bt100(IifGPIO& g, int s) : gpio(g), side(s == 1 ? 1 : 0) {
    // Resets before installing the hooks, so the first line write or sensor read already finds
    // defined state.
    Reset();
    previousOut = gpio.pio.SetOutputHook(LinePort(side), MakeClosure<&Bt100::OnPortWrite>(this));
    previousIn = gpio.pio.SetInputHook(SensorHook(side), MakeClosure<&Bt100::OnStatusRead>(this));
}

Bt100::~Bt100() {
    gpio.pio.SetOutputHook(LinePort(side), previousOut);
    gpio.pio.SetInputHook(SensorHook(side), previousIn);
}

void Bt100::Reset() {
    headX = 80;
    paperY = 50;
    headCycles = paperCycles = 0;
    atHome = onGrid = headPhase = paperPhase = 0;
    moveLeft = moveRight = feedPaper = needle = 0;
    dots.Clear();
}

void Bt100::OnPortWrite(uint8_t value) {
    (void)value;
    const uint8_t lines = gpio.GetPortOutput(LinePort(side));
    // All lines are active low, so a cleared bit switches a function on. Both head directions at
    // once cancel, and the head stands. Each write while A0 stays low queues another dot at the
    // head's present spot.
    feedPaper = (lines & 0x10) == 0;
    moveLeft = (lines & 0x80) == 0;
    moveRight = (lines & 0x20) == 0;
    if (moveLeft && moveRight) moveLeft = moveRight = 0;
    needle = (lines & 0x01) == 0;
    if (needle) {
        PaperDot d;
        d.x = int16_t(headX + kDotOffsetX);
        d.y = int16_t(paperY);
        // A full ring counts the dot in dropped instead of waiting for the paper window to empty
        // it.
        if (!dots.Push(d)) dropped.fetch_add(1, std::memory_order_relaxed);
    }
}

void Bt100::Tick(int32_t sliceClock, int32_t cycles) {
    (void)sliceClock;
    // A step once begun finishes its second part even at a stop.
    if (headPhase || CanMoveHead()) {
        headCycles += cycles;
        for (;;) {
            if (!headPhase) {
                if (!CanMoveHead()) {
                    // With the motor off or at a stop, leftover cycles are discarded, so the next
                    // start waits a whole step.
                    headCycles = 0;
                    break;
                }
                if (headCycles < kHeadStepCycles) break;
                headCycles -= kHeadStepCycles;
                if (moveLeft) {
                    --headX;
                    // Only a left step reaching kHeadMin sets atHome; only a right step clears it.
                    if (headX <= kHeadMin) atHome = 1;
                } else {
                    ++headX;
                    atHome = 0;
                }
                headPhase = 1;
                onGrid = (headX % 20) == 0;
            } else {
                if (headCycles < kSecondPartCycles) break;
                headCycles -= kSecondPartCycles;
                headPhase = 0;
                onGrid = 0;
            }
        }
    }
    // Paper cycles are kept while the feed is off, unlike head cycles. At kPaperMax the line
    // stops, yet the phases still alternate, so the sensor keeps toggling.
    if (feedPaper) {
        paperCycles += cycles;
        for (;;) {
            if (!paperPhase) {
                if (paperCycles < kPaperStepCycles) break;
                paperCycles -= kPaperStepCycles;
                paperPhase = 1;
                if (paperY < kPaperMax) ++paperY;
            } else {
                if (paperCycles < kSecondPartCycles) break;
                paperCycles -= kSecondPartCycles;
                paperPhase = 0;
            }
        }
    }
}

int32_t Bt100::Quiet() {
    int32_t quiet = INT32_MAX;
    // Cycles left in the current part, less one; e.g. headPhase 0 and headCycles 1000 give 135.
    // The smaller of head and paper wins, INT32_MAX when nothing moves, never below 0.
    if (headPhase || CanMoveHead()) quiet = (headPhase ? kSecondPartCycles : kHeadStepCycles) - 1 - headCycles;
    if (feedPaper) quiet = std::min(quiet, (paperPhase ? kSecondPartCycles : kPaperStepCycles) - 1 - paperCycles);
    return quiet > 0 ? quiet : 0;
}

uint8_t Bt100::SensorBits() const {
    // At rest, off grid and at home this gives 0x20 | 0x80 | 0x40 | 0x10 = 0xF0.
    return uint8_t((atHome ? 0x20 : 0) | (onGrid ? 0 : 0x80) | (headPhase ? 0 : 0x40) | (paperPhase ? 0 : 0x10));
}

void Bt100::OnStatusRead() { PutSensors(gpio, side, SensorBits()); }

// --- Bt100Lpt ---

Bt100Lpt::Bt100Lpt(IifGPIO& g, int s, ParPortIo& p, uint16_t b) : gpio(g), side(s == 1 ? 1 : 0), io(p), base(b) {
    previousOut = gpio.pio.SetOutputHook(LinePort(side), MakeClosure<&Bt100Lpt::OnDataWrite>(this));
    previousIn = gpio.pio.SetInputHook(SensorHook(side), MakeClosure<&Bt100Lpt::OnStatusRead>(this));
    if (io.IsOpen()) {
        io.Write(uint16_t(base + 2), 0xC0);
        io.Write(base, 0xFF);
    }
}

Bt100Lpt::~Bt100Lpt() {
    gpio.pio.SetOutputHook(LinePort(side), previousOut);
    gpio.pio.SetInputHook(SensorHook(side), previousIn);
}

uint8_t Bt100Lpt::DataFromLines(uint8_t lines) {
    return uint8_t(((lines & 0x10) ? 1 : 0) | ((lines & 0x20) ? 2 : 0) | ((lines & 0x80) ? 4 : 0) |
                   ((lines & 0x01) ? 8 : 0));
}

uint8_t Bt100Lpt::SensorsFromStatus(uint8_t s) {
    // Status bit 7 arrives inverted as C5, and bits 6, 4 and 5 arrive unchanged as C7, C6 and C4.
    return uint8_t(((s & 0x80) ? 0 : 0x20) | ((s & 0x40) ? 0x80 : 0) | ((s & 0x10) ? 0x40 : 0) |
                   ((s & 0x20) ? 0x10 : 0));
}

void Bt100Lpt::OnDataWrite(uint8_t value) {
    (void)value;
    if (!io.IsOpen()) return;
    io.Write(base, DataFromLines(gpio.GetPortOutput(LinePort(side))));
}

void Bt100Lpt::OnStatusRead() {
    // With the port closed, port C's input keeps whatever it held before.
    if (!io.IsOpen()) return;
    PutSensors(gpio, side, SensorsFromStatus(io.Read(uint16_t(base + 1))));
}

// --- the system's port ---

namespace {
class SystemPort : public ParPortIo {
public:
    SystemPort(int number, uint16_t base) : handle(LptOpen(number)), base(base) {}
    ~SystemPort() override { LptClose(handle); }
    SystemPort(const SystemPort&) = delete;
    SystemPort& operator=(const SystemPort&) = delete;
    // Open needs a valid handle and both access functions; without Inp32, Read gives 0xFF.
    bool IsOpen() const override { return handle >= 0 && Inp32 && Out32; }
    uint8_t Read(uint16_t port) override { return Inp32 ? Inp32(handle, base, port) : 0xFF; }
    void Write(uint16_t port, uint8_t value) override {
        if (Out32) Out32(handle, base, port, value);
    }

private:
    int handle;
    uint16_t base;
};
}  // namespace

std::unique_ptr<ParPortIo> OpenSystemParallelPort(int number, uint16_t base) {
    // The object is returned even when opening failed; callers test IsOpen.
    return std::make_unique<SystemPort>(number, base);
}
