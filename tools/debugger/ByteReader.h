#pragma once
// What the debugger's lines and searches read the 64 KB address space
// through: the memory itself (a command's work on the emulation thread, the
// run control) or a window's view of the machine.
#include <cstdint>

#include "machine/cpu/ChipMemory.h"
#include "machine/owner/MachineView.h"

namespace dbg {

class ByteReader {
public:
    ByteReader(ChipMemory& m) : memory(&m) {}         // NOLINT(google-explicit-constructor)
    ByteReader(const MachineView& v) : view(&v) {}    // NOLINT(google-explicit-constructor)
    uint8_t ReadByte(uint16_t address) const { return memory ? memory->ReadByte(address) : view->ReadByte(address); }
    uint16_t ReadWord(uint16_t address) const {
        return static_cast<uint16_t>(ReadByte(address) | ReadByte(static_cast<uint16_t>(address + 1)) << 8);
    }

private:
    ChipMemory* memory = nullptr;
    const MachineView* view = nullptr;
};

}  // namespace dbg
