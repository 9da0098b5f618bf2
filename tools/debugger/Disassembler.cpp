/*
 * Turns bytes of the 64 KB address space, read through a ByteReader, into debugger text:
 * disassembly lines, dump lines, and steps forward or back by instruction length. Mnemonic
 * templates from the opcode tables carry placeholders that InstructionText fills with operand
 * values, while OpcodeLength gives each instruction's size. The line functions take the address by
 * reference and move it past what they showed, so repeated calls walk memory. Every address
 * computed here wraps at 16 bits.
 */
#include "tools/debugger/Disassembler.h"

#include "common/TextUtils.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/cpu/OpcodeTables.h"

namespace dbg {

namespace {
const char kHex[] = "0123456789ABCDEF";

// Writes two uppercase hex digits of the low byte, high nibble first.
void AppendHex2(std::string& s, unsigned v) {
    s += kHex[(v >> 4) & 15];
    s += kHex[v & 15];
}
}  // namespace

// The four formatters differ only in word or byte width and in padding, and pass the decimal
// choice on to FormatNumber.
std::string PaddedWord(unsigned value, bool decimal) {
    return FormatNumber(value, true, true, !decimal, false, true);
}
std::string PaddedByte(unsigned value, bool decimal) {
    return FormatNumber(value, false, true, !decimal, false, true);
}
std::string PlainWord(unsigned value, bool decimal) {
    return FormatNumber(value, true, false, !decimal, false, true);
}
std::string PlainByte(unsigned value, bool decimal) {
    return FormatNumber(value, false, false, !decimal, false, true);
}

std::string Template(uint8_t opcode, int notation) {
    const char16_t* t = notation == Z80 ? MnemonicZ80[opcode] : MnemonicIntel[opcode];
    std::string s;
    // Copies at most MnemonicLength characters, stopping at a zero, and narrows each char16_t to
    // char.
    for (int i = 0; i < MnemonicLength && t[i]; ++i) s += static_cast<char>(t[i]);
    return s;
}

bool ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value) {
    const size_t at = text.find(placeholder);
    if (at == std::string::npos) return false;
    text.replace(at, placeholder.size(), value);
    return true;
}

std::string InstructionText(ByteReader memory, uint16_t address, bool decimal, int notation) {
    const uint8_t op = memory.ReadByte(address);
    std::string text = Template(op, notation);
    const uint16_t next = static_cast<uint16_t>(address + 1);
    // Only the first placeholder that matches is filled. In Z80 notation "@" takes op & 0x38, so
    // 0xFF gives 0x38. "%" takes the byte after the opcode, and "*" or "&" take the little-endian
    // word after it.
    if (notation == Z80 && ReplaceFirst(text, "@", PlainByte(op & 0x38, decimal))) return text;
    if (ReplaceFirst(text, "%", PlainByte(memory.ReadByte(next), decimal))) return text;
    const std::string word = PlainWord(memory.ReadWord(next), decimal);
    if (ReplaceFirst(text, "*", word)) return text;
    ReplaceFirst(text, "&", word);
    return text;
}

std::string DisassembleLine(ByteReader memory, uint16_t& address, bool decimal, int notation) {
    const uint8_t op = memory.ReadByte(address);
    const int length = OpcodeLength[op];
    std::string line(1, ' ');
    line += PaddedWord(address, decimal);
    line += ' ';
    AppendHex2(line, op);
    // Columns for bytes beyond the instruction's length get two spaces each, so the mnemonic
    // column lines up; a one-byte instruction gets four spaces.
    for (int i = 1; i < 3; ++i) {
        if (i < length)
            AppendHex2(line, memory.ReadByte(static_cast<uint16_t>(address + i)));
        else
            line += "  ";
    }
    line += "  ";
    line += InstructionText(memory, address, decimal, notation);
    address = static_cast<uint16_t>(address + length);
    return line;
}

std::string DumpLine(ByteReader memory, uint16_t& address, bool decimal, bool ascii) {
    std::string line(1, ' ');
    line += PaddedWord(address, decimal);
    // ASCII mode shows 32 characters per line; otherwise the line shows 8 bytes followed by their
    // characters. The address advances by the count shown.
    if (ascii) {
        line += "   ";
        for (int i = 0; i < 32; ++i) line += DumpChar(memory.ReadByte(static_cast<uint16_t>(address + i)));
        address = static_cast<uint16_t>(address + 32);
        return line;
    }
    line += "  ";
    std::string chars;
    for (int i = 0; i < 8; ++i) {
        const uint8_t b = memory.ReadByte(static_cast<uint16_t>(address + i));
        line += PaddedByte(b, decimal);
        line += ' ';
        chars += DumpChar(b);
    }
    line += ' ';
    line += chars;
    address = static_cast<uint16_t>(address + 8);
    return line;
}

uint16_t NextInstruction(ByteReader memory, uint16_t address, int n) {
    for (int i = 0; i < n; ++i) address = static_cast<uint16_t>(address + OpcodeLength[memory.ReadByte(address)]);
    return address;
}

uint16_t PrevInstruction(ByteReader memory, uint16_t address, int n) {
    for (int i = 0; i < n; ++i) {
        // Steps back by guessing: a three-byte opcode three bytes back wins, then a two-byte
        // opcode two bytes back, otherwise one byte. The result rests only on those lengths.
        if (OpcodeLength[memory.ReadByte(static_cast<uint16_t>(address - 3))] == 3)
            address = static_cast<uint16_t>(address - 3);
        else if (OpcodeLength[memory.ReadByte(static_cast<uint16_t>(address - 2))] == 2)
            address = static_cast<uint16_t>(address - 2);
        else
            address = static_cast<uint16_t>(address - 1);
    }
    return address;
}

bool OperandTarget(ByteReader memory, uint16_t address, uint16_t& target) {
    const uint8_t op = memory.ReadByte(address);
    // Opcodes of the form 11xxx111 are the 8080 restarts, whose target is op & 0x38 (0xCF gives
    // 0x08). Any other three-byte instruction reports its word operand.
    if ((op & 0xC7) == 0xC7) {
        target = op & 0x38;
        return true;
    }
    if (OpcodeLength[op] != 3) return false;
    target = memory.ReadWord(static_cast<uint16_t>(address + 1));
    return true;
}

}  // namespace dbg
