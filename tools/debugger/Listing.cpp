/*
 * Turns a list of memory areas into listing text: either with addresses (optionally with a hex
 * dump) or assembler-like with generated L-labels. It also writes and reads the area lists
 * themselves. Write resets the per-listing state and, in label mode, fills codeSet and labelSet in
 * a first pass over the areas. It then emits each area by its type. AddressColumn records the
 * labels it defines and LabelText those it uses, so labels used but defined by no line can be
 * appended as EQU lines. Listed addresses are relocated by the area's offset modulo 10000h.
 */
#include "tools/debugger/Listing.h"

#include <algorithm>

#include "common/Files.h"
#include "common/TextUtils.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/cpu/OpcodeTables.h"
#include "tools/debugger/Disassembler.h"

namespace dbg {

namespace {
const char kHex[] = "0123456789ABCDEF";
// Fixed-width uppercase hex, most significant digit first; digits above the width are dropped,
// e.g. Hex(0x12345, 4) gives "2345".
std::string Hex(unsigned v, int digits) {
    std::string s(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kHex[v & 15];
    return s;
}
bool Printable(uint8_t b) { return b >= 0x20 && b <= 0x7E; }
}  // namespace

bool AreaIsValid(const DisassArea& a) {
    if (a.from < 0 || a.from > 0xFFFF || a.to < a.from || a.to > 0xFFFF) return false;
    if (a.type < AreaCode || a.type > AreaSpace) return false;
    // Relocated addresses are taken modulo 10000h, so an area may run on from 0000h.
    return a.offset >= 0 && a.offset <= 0xFFFF;
}

bool AreaFromFields(const std::string& from, const std::string& to, const std::string& offset, bool hex,
                    int32_t type, bool valuesAsLabels, DisassArea& area) {
    // Works on a local copy, so area is left untouched when the fields do not give a valid area.
    DisassArea a;
    a.from = ParseNumber(from, hex);
    a.to = ParseNumber(to, hex);
    a.offset = ParseNumber(offset, hex) & 0xFFFF;
    a.type = type;
    // The labels flag only has a meaning for word areas, so it is cleared for every other type.
    a.valuesAsLabels = type == AreaWords && valuesAsLabels;
    if (!AreaIsValid(a)) return false;
    area = a;
    return true;
}

void InsertArea(std::vector<DisassArea>& areas, const DisassArea& area) {
    // The first area with a strictly greater from marks the place, so a new area goes after any
    // with the same from and a sorted list stays sorted.
    auto at = std::find_if(areas.begin(), areas.end(), [&](const DisassArea& x) { return x.from > area.from; });
    areas.insert(at, area);
}

int32_t NextFreeAddress(const DisassArea& a) {
    // Word areas are listed in whole words, so an odd byte count is rounded up: an area 0..4h
    // (five bytes) proposes 6, an area 0..3h proposes 4.
    if (a.type == AreaWords) return a.from + ((a.to - a.from + 2) & 0xFFFE);
    return a.to + 1;
}

// codeSet gets the relocated start of every instruction in code areas and the first address of
// every other area. labelSet gets the relocated start of each data area, the word values of word
// areas flagged for labels, RST vectors, and the word operands of three-byte instructions.
// Operands are taken as they stand in memory, without the offset.
void ListingWriter::BuildSets(const std::vector<DisassArea>& areas) {
    codeSet.reset();
    labelSet.reset();
    for (const DisassArea& r : areas) {
        if (r.type == AreaCode) {
            for (int32_t a = r.from; a <= r.to; a += OpcodeLength[memory.ReadByte(a)])
                codeSet.set(static_cast<size_t>((a + r.offset) & 0xFFFF));
        } else {
            codeSet.set(static_cast<size_t>((r.from + r.offset) & 0xFFFF));
        }
    }
    for (const DisassArea& r : areas) {
        if (r.type != AreaCode) {
            labelSet.set(static_cast<size_t>((r.from + r.offset) & 0xFFFF));
            if (r.type == AreaWords && r.valuesAsLabels)
                for (int32_t a = r.from; a <= r.to; a += 2) labelSet.set(memory.ReadWord(a));
            continue;
        }
        for (int32_t a = r.from; a <= r.to; a += OpcodeLength[memory.ReadByte(a)]) {
            const uint8_t op = memory.ReadByte(a);
            // (op & C7h) == C7h picks the RST opcodes, whose vector is op & 38h, e.g. CFh gives
            // 0008h.
            if ((op & 0xC7) == 0xC7) {
                labelSet.set(op & 0x38);
            } else if (OpcodeLength[op] == 3) {
                // The immediate loads (LXI) and the direct data accesses (SHLD, LHLD, STA, LDA)
                // are left out, so their operands become labels only through some other reference.
                switch (op) {
                    case 0x01: case 0x11: case 0x21: case 0x31:
                    case 0x22: case 0x2A: case 0x32: case 0x3A:
                        break;
                    default:
                        labelSet.set(memory.ReadWord((a + 1) & 0xFFFF));
                }
            }
        }
    }
}

std::string ListingWriter::AddressColumn(uint32_t v) {
    v &= 0xFFFF;
    // In label mode the column is "Lxxxx:  " for an address in labelSet, which then counts as
    // defined, or eight blanks of the same width; otherwise it is the address in hex or decimal
    // and two blanks.
    if (opt.labels) {
        if (labelSet.test(v)) {
            defined.set(v);
            return std::string(1, 'L').append(Hex(v, 4)).append(":  ");
        }
        return std::string(8, ' ');
    }
    return (opt.decimal ? FormatNumber(v, true, true, false, false, false) : Hex(v, 4)) + "  ";
}

std::string ListingWriter::LabelText(uint16_t v, int distance) {
    // Each use is recorded so Write can list the labels no line defines; distance adds a signed
    // suffix, e.g. (1234h, 1) gives "L1234+1" and (1236h, -1) gives "L1236-1".
    used.set(v);
    std::string s(1, 'L');
    s += Hex(v, 4);
    if (distance > 0) s.append("+").append(std::to_string(distance));
    if (distance < 0) s += std::to_string(distance);
    return s;
}

std::string ListingWriter::ByteNumber(unsigned v, bool assemblerForm) {
    v &= 0xFF;
    if (opt.decimal) return std::to_string(v);
    // Decimal is always plain; only hex byte operands in label mode take FormatNumber's assembler
    // form.
    if (assemblerForm && opt.labels) return FormatNumber(v, false, false, true, true, false);
    return Hex(v, 2);
}

std::string ListingWriter::WordNumber(unsigned v) {
    v &= 0xFFFF;
    return opt.decimal ? std::to_string(v) : Hex(v, 4);
}

void ListingWriter::Line(const std::string& text) {
    out += text;
    out += "\r\n";
}

// Each template gets at most one operand, picked by the first placeholder kind found in this
// order: @ for the RST number (op & 38h), % for the byte operand, * for a word shown as a label in
// label mode, & for a word that may point into an instruction.
void ListingWriter::WriteCode(const DisassArea& r) {
    for (int32_t a = r.from; a <= r.to;) {
        const uint8_t op = memory.ReadByte(a);
        const int length = OpcodeLength[op];
        // The operand bytes are read, wrapping past FFFFh, even for one-byte instructions; they
        // are used only when the template asks for them.
        const uint8_t b1 = memory.ReadByte((a + 1) & 0xFFFF);
        const uint16_t w = memory.ReadWord((a + 1) & 0xFFFF);
        std::string text = Template(op, opt.notation);
        if (text.find('@') != std::string::npos) {
            ReplaceFirst(text, "@", ByteNumber(op & 0x38, true));
        } else if (text.find('%') != std::string::npos) {
            ReplaceFirst(text, "%", ByteNumber(b1, true));
        } else if (text.find('*') != std::string::npos) {
            ReplaceFirst(text, "*", opt.labels ? LabelText(w) : WordNumber(w));
        } else if (text.find('&') != std::string::npos) {
            std::string value;
            if (!opt.labels) {
                value = WordNumber(w);
            } else if (!labelSet.test(w) && !codeSet.test(w) && codeSet.test((w - 1) & 0xFFFF)) {
                value = LabelText(static_cast<uint16_t>(w - 1), 1);
            } else if (!labelSet.test(w) && !codeSet.test(w) && codeSet.test((w + 1) & 0xFFFF)) {
                value = LabelText(static_cast<uint16_t>(w + 1), -1);
            } else {
                value = LabelText(w);
            }
            ReplaceFirst(text, "&", value);
        }
        std::string line = AddressColumn(static_cast<uint32_t>(a + r.offset));
        // In address mode the dump (opcode, then the operand as two hex digits or a four-digit
        // word, padded to one width) is put inside the blanks after the address, at 5 for hex and
        // 6 for decimal.
        if (!opt.labels && opt.hexDump) {
            std::string dump(1, ' ');
            dump += Hex(op, 2);
            dump += ' ';
            if (length == 1) dump += "    ";
            else if (length == 2) dump += Hex(b1, 2) + "  ";
            else dump += Hex(w, 4);
            dump += std::string(7, ' ');
            line.insert(opt.decimal ? 6 : 5, dump);
        }
        Line(line + text);
        // After the jumps and returns that never continue to the next address (JMP, RET, PCHL, and
        // the opcodes CBh and D9h), a blank line sets the following code apart.
        if (op == 0xC3 || op == 0xC9 || op == 0xCB || op == 0xD9 || op == 0xE9) Line("");
        a += length;
    }
}

void ListingWriter::WriteBytes(const DisassArea& r) {
    for (int32_t a = r.from; a <= r.to;) {
        // Four bytes per DB line, the last line taking what is left: seven bytes give lines of 4
        // and 3. The dump pads missing bytes with three blanks to keep the mnemonic column.
        const int n = std::min<int32_t>(4, r.to - a + 1);
        std::string line = AddressColumn(static_cast<uint32_t>(a + r.offset));
        if (!opt.labels && opt.hexDump) {
            for (int i = 0; i < 4; ++i) line += i < n ? Hex(memory.ReadByte(a + i), 2) + " " : "   ";
            line += "   ";
        }
        line += Mnemonic(" DB   ", " db   ");
        for (int i = 0; i < n; ++i) {
            if (i) line += ",";
            line += ByteNumber(memory.ReadByte(a + i), true);
        }
        Line(line);
        a += n;
    }
}

void ListingWriter::WriteText(const DisassArea& r) {
    // Each DB line collects bytes until the operand reaches 32 characters or the area ends.
    // Printable runs go between quotes with an apostrophe doubled; other bytes become numbers, all
    // comma-separated. For example 'A','B',0Dh,'C' in hex address mode give 'AB',0D,'C'. The
    // length is checked before each byte, so a line can run a little past 32.
    for (int32_t a = r.from; a <= r.to;) {
        const int32_t start = a;
        std::string operand;
        bool open = false;
        while (a <= r.to && operand.size() < 32) {
            const uint8_t b = memory.ReadByte(a++);
            if (Printable(b)) {
                if (!open) {
                    if (!operand.empty()) operand += ",";
                    operand += "'";
                    open = true;
                }
                operand += b == '\'' ? std::string("''") : std::string(1, static_cast<char>(b));
            } else {
                if (open) {
                    operand += "'";
                    open = false;
                }
                if (!operand.empty()) operand += ",";
                operand += ByteNumber(b, true);
            }
        }
        if (open) operand += "'";
        const int32_t taken = a - start;
        std::string line = AddressColumn(static_cast<uint32_t>(start + r.offset));
        // The dump shows at most four of the bytes this line took; when it took more, further
        // lines hold only an address and the next four bytes.
        auto dump = [&](int32_t from) {
            std::string d;
            for (int i = 0; i < 4; ++i) d += from + i < a ? Hex(memory.ReadByte(from + i), 2) + " " : "   ";
            return d + "   ";
        };
        const bool withDump = !opt.labels && opt.hexDump;
        if (withDump) line += dump(start);
        Line(line + Mnemonic(" DB   ", " db   ") + operand);
        if (withDump)
            for (int32_t k = start + 4; k < start + taken; k += 4)
                Line(AddressColumn(static_cast<uint32_t>(k + r.offset)) + dump(k));
    }
}

void ListingWriter::WriteWords(const DisassArea& r) {
    for (int32_t a = r.from; a <= r.to;) {
        // Two words per line while more than two bytes remain, else one, so an odd-sized area's
        // last word reads one byte past to. For area 0..4h: words at 0 and 2, then one at 4
        // reading 4h and 5h, matching NextFreeAddress.
        const int n = r.to - a + 1 > 2 ? 2 : 1;
        std::string line = AddressColumn(static_cast<uint32_t>(a + r.offset));
        if (!opt.labels && opt.hexDump) {
            for (int i = 0; i < 2; ++i) line += i < n ? Hex(memory.ReadWord((a + 2 * i) & 0xFFFF), 4) + " " : "     ";
            line += "     ";
        }
        line += Mnemonic(" DW   ", " dw   ");
        for (int i = 0; i < n; ++i) {
            const uint16_t w = memory.ReadWord((a + 2 * i) & 0xFFFF);
            if (i) line += ",";
            if (opt.labels)
                line += LabelText(w);
            else
                line += w < 256 ? ByteNumber(w, false) : WordNumber(w);
        }
        Line(line);
        a += 2 * n;
    }
}

void ListingWriter::WriteSpace(const DisassArea& r) {
    // A whole space area is one DS line with its size, e.g. 100h..1FFh gives 256, written as a
    // word.
    std::string line = AddressColumn(static_cast<uint32_t>(r.from + r.offset));
    if (!opt.labels && opt.hexDump) line += std::string(15, ' ');
    const unsigned size = static_cast<unsigned>(r.to - r.from + 1);
    std::string number;
    if (opt.decimal || !opt.labels)
        number = size < 256 ? ByteNumber(size, false) : WordNumber(size);
    else
        number = FormatNumber(size, size >= 256, false, true, true, false);
    Line(line + Mnemonic(" DS   ", " ds   ") + number);
}

std::string ListingWriter::Write(const std::vector<DisassArea>& areas) {
    // Everything from a previous Write is cleared, so one writer can list again; the sets are only
    // built for label mode, the only one that reads them.
    out.clear();
    defined.reset();
    used.reset();
    undefined.clear();
    if (opt.labels) BuildSets(areas);
    for (const DisassArea& r : areas) {
        switch (r.type) {
            case AreaCode: WriteCode(r); break;
            case AreaBytes: WriteBytes(r); break;
            case AreaText: WriteText(r); break;
            case AreaWords: WriteWords(r); break;
            default: WriteSpace(r); break;
        }
        Line("");
    }
    if (opt.labels) {
        // Walking all 65536 addresses leaves undefined in ascending order, which is the order of
        // the EQU lines.
        for (uint32_t v = 0; v < 0x10000; ++v)
            if (used.test(v) && !defined.test(v)) undefined.push_back(static_cast<uint16_t>(v));
        if (!undefined.empty()) {
            Line("; labels outside the listed lines");
            for (uint16_t v : undefined)
                Line(std::string(1, 'L').append(Hex(v, 4)).append("   ") + Mnemonic(" EQU  ", " equ  ") +
                     (opt.decimal ? std::to_string(v) : FormatNumber(v, true, false, true, true, false)));
            Line("");
        }
    }
    return out;
}

bool SaveListing(const std::string& path, ChipMemory& memory, const std::vector<DisassArea>& areas,
                 const ListingOptions& options) {
    ListingWriter writer(memory, options);
    return ReplaceFileContents(path, writer.Write(areas));
}

std::string AreaListText(const std::vector<DisassArea>& areas) {
    std::string s;
    // One decimal line per area, in the layout ParseAreaList reads back.
    for (const DisassArea& a : areas)
        s += std::to_string(a.from) + "," + std::to_string(a.to) + "," + std::to_string(a.offset) + "," +
             std::to_string(a.type) + "," + (a.valuesAsLabels ? "1" : "0") + "\r\n";
    return s;
}

// Entries are five unsigned decimal numbers joined by commas. Blanks may stand before a number but
// not before a comma. Blanks and line ends (CR, LF or CR LF, each counted once) separate entries,
// so several entries may share a line.
int ParseAreaList(const std::string& text, std::vector<DisassArea>& areas) {
    areas.clear();
    size_t i = 0;
    int line = 1;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    auto number = [&]() -> long {
        skipBlanks();
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        long v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + (text[i++] - '0');
            // The cap keeps long from overflowing while digits go on; the capped value then fails
            // AreaIsValid.
            if (v > 0xFFFFF) v = 0xFFFFF;  // far out of every range
        }
        return v;
    };
    for (;;) {
        // Blanks and line ends between entries.
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '\r' || c == '\n') {
                ++i;
                if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
                ++line;
            } else {
                break;
            }
        }
        // A NUL ends the text as its real end does.
        if (i >= text.size() || text[i] == '\0') return 0;
        long v[5];
        for (int k = 0; k < 5; ++k) {
            v[k] = number();
            if (v[k] < 0) return line;
            if (k < 4) {
                if (i >= text.size() || text[i] != ',') return line;
                ++i;
            }
        }
        DisassArea a{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                     static_cast<int32_t>(v[3]), v[4] == 1};
        // The flag must be 0 or 1; the areas read before a bad entry stay in areas.
        if (v[4] > 1 || !AreaIsValid(a)) return line;
        areas.push_back(a);
    }
}

}  // namespace dbg
