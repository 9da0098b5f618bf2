/*
 * Tests the debugger's listing writer and its area helpers over a FlatMemory fixture that holds a
 * short program, a text, two words and five bytes. The writer lists code and data areas as
 * assembler text with CR LF line ends. It turns jump, call and word targets into "L" labels, and
 * lists the ones that fall on no listed line as EQU lines that UndefinedLabels also reports.
 * Options switch labels for addresses, add a hex dump, choose decimal or Z80 notation, and
 * relocate areas. The area helpers read an area from the window's text fields, check it and insert
 * it in order. They also give the address after an area and write and parse the text list of areas
 * that is saved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DebuggerFixture.h"
#include "tools/debugger/Listing.h"

using namespace dbg;

namespace {

// Every line, the last blank one too, ends in "\r\n", as the writer's output does.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

class ListingTest : public ::testing::Test {
protected:
    // Layout: code 0000h to 000Ah, text 000Bh to 000Fh (a quote, CR and zero among it), words at
    // 0010h, bytes at 0014h.
    void SetUp() override {
        mem.Put(0x0000, {0x21, 0x0F, 0x00,    // LXI H,000Fh
                         0xCD, 0x07, 0x00,    // CALL 0007h
                         0x76,                // HLT
                         0x3E, 0x41,          // MVI A,41h
                         0xC9,                // RET
                         0xFF});              // RST 7
        mem.Put(0x000B, {'H', 'i', '\'', 0x0D, 0x00});
        // Little-endian words: 07h 00h is 0007h and 00h 01h is 0100h.
        mem.Put(0x0010, {0x07, 0x00, 0x00, 0x01});
        mem.Put(0x0014, {0x01, 0xA0, 0xFF, 0x10, 0x02});
    }
    std::string Write(const std::vector<DisassArea>& areas, ListingOptions o) {
        ListingWriter w(*mem, o);
        return w.Write(areas);
    }
    FlatMemory mem;
};

// 000Fh, the text's last byte, is written as L0010-1, one below the words' label. The text's quote
// is doubled and its control bytes shown as hex. Bytes go four to a DB line, and hex starting with
// a letter gets a leading 0 (0A0H). 0019h to 0118h is 256 bytes, DS 0100H. A blank line follows
// RET and ends each area.
TEST_F(ListingTest, LabelledListingOfCodeAndDataAreas) {
    const std::vector<DisassArea> areas = {
        {0x0000, 0x000A, 0, AreaCode, false},  {0x000B, 0x000F, 0, AreaText, false},
        {0x0010, 0x0013, 0, AreaWords, true},  {0x0014, 0x0018, 0, AreaBytes, false},
        {0x0019, 0x0118, 0, AreaSpace, false},
    };
    ListingWriter w(*mem, ListingOptions{});
    EXPECT_EQ(w.Write(areas), Lines({
                                  "         LXI  H,L0010-1",
                                  "         CALL L0007",
                                  "         HLT",
                                  "L0007:   MVI  A,41H",
                                  "         RET",
                                  "",
                                  "         RST  7",
                                  "",
                                  "L000B:   DB   'Hi''',0DH,00H",
                                  "",
                                  "L0010:   DW   L0007,L0100",
                                  "",
                                  "L0014:   DB   01H,0A0H,0FFH,10H",
                                  "         DB   02H",
                                  "",
                                  "L0019:   DS   0100H",
                                  "",
                                  "; labels outside the listed lines",
                                  "L0100    EQU  0100H",
                                  "",
                              }));
    // 0100h, a word value, is the only label on no listed line.
    EXPECT_EQ(w.UndefinedLabels(), std::vector<uint16_t>{0x0100});
}

// Notation 1 gives lower-case Z80 mnemonics; RST 7 becomes rst 38H, since 7 × 8 = 56 = 38h.
TEST_F(ListingTest, Z80NotationLabelled) {
    const std::vector<DisassArea> areas = {{0x0007, 0x000A, 0, AreaCode, false}};
    ListingOptions o;
    o.notation = 1;
    // Nothing jumps here, so no label is defined; the vector is in assembler form.
    EXPECT_EQ(Write(areas, o), Lines({"         ld   a,41H", "         ret", "", "         rst  38H", ""}));
}

// With labels off each line opens with the four-digit hex address and values lose their H. The
// dump field is 16 characters wide: "76" plus 14 blanks, "3E 41" plus 11.
TEST_F(ListingTest, AddressesWithHexDump) {
    const std::vector<DisassArea> areas = {{0x0006, 0x0009, 0, AreaCode, false},
                                           {0x0014, 0x0018, 0, AreaBytes, false}};
    ListingOptions o;
    o.labels = false;
    o.hexDump = true;
    EXPECT_EQ(Write(areas, o), Lines({
                                   "0006  76" + std::string(14, ' ') + "HLT",
                                   "0007  3E 41" + std::string(11, ' ') + "MVI  A,41",
                                   "0009  C9" + std::string(14, ' ') + "RET",
                                   "",
                                   "",
                                   "0014  01 A0 FF 10     DB   01,A0,FF,10",
                                   "0018  02" + std::string(14, ' ') + "DB   02",
                                   "",
                               }));
}

// Decimal addresses take five digits and values print in decimal without a suffix: 000Fh is 15,
// 0100h is 256.
TEST_F(ListingTest, AddressesInDecimal) {
    ListingOptions o;
    o.labels = false;
    o.decimal = true;
    EXPECT_EQ(Write({{0x0000, 0x0005, 0, AreaCode, false}}, o),
              Lines({"00000   LXI  H,15", "00003   CALL 7", ""}));
    EXPECT_EQ(Write({{0x0010, 0x0013, 0, AreaWords, false}, {0x0019, 0x0118, 0, AreaSpace, false}}, o),
              Lines({"00016   DW   7,256", "", "00025   DS   256", ""}));
}

// A jump to its own address labels that same line. With offset 4000h the bytes stored at 0000h are
// listed from 4000h on. The JMP's target 4003h is the NOP stored at 0003h, so it is labelled and
// nothing is left undefined.
TEST_F(ListingTest, JumpToItselfAndRelocatedCode) {
    FlatMemory m;
    m.Put(0x0000, {0xC3, 0x00, 0x00});
    ListingWriter w(*m, ListingOptions{});
    EXPECT_EQ(w.Write({{0, 2, 0, AreaCode, false}}), Lines({"L0000:   JMP  L0000", "", ""}));
    // Stored at 0000h, meant to run at 4000h.
    m.Put(0x0000, {0xC3, 0x03, 0x40, 0x00});
    EXPECT_EQ(w.Write({{0, 3, 0x4000, AreaCode, false}}), Lines({"         JMP  L4003", "", "L4003:   NOP", ""}));
    EXPECT_TRUE(w.UndefinedLabels().empty());
}

// The words area 0010h to 0012h reads its second word from 0012h and 0013h. The flag decides
// whether a word value labels its address on a listed line: without it 0007h only gets an EQU,
// with it the MVI at 0007h carries L0007.
TEST_F(ListingTest, WordValuesDefineLabelsOnlyWithTheFlag) {
    // Three bytes: two words, the second takes the byte after the area.
    std::vector<DisassArea> areas = {{0x0006, 0x0006, 0, AreaCode, false},
                                     {0x0007, 0x0008, 0, AreaCode, false},
                                     {0x0010, 0x0012, 0, AreaWords, false}};
    EXPECT_EQ(Write(areas, ListingOptions{}), Lines({
                                                  "         HLT",
                                                  "",
                                                  "         MVI  A,41H",
                                                  "",
                                                  "L0010:   DW   L0007,L0100",
                                                  "",
                                                  "; labels outside the listed lines",
                                                  "L0007    EQU  0007H",
                                                  "L0100    EQU  0100H",
                                                  "",
                                              }));
    areas[2].valuesAsLabels = true;
    EXPECT_EQ(Write(areas, ListingOptions{}), Lines({
                                                  "         HLT",
                                                  "",
                                                  "L0007:   MVI  A,41H",
                                                  "",
                                                  "L0010:   DW   L0007,L0100",
                                                  "",
                                                  "; labels outside the listed lines",
                                                  "L0100    EQU  0100H",
                                                  "",
                                              }));
}

// RST 0 at 0000h labels that address. LXI H,0005h points one byte into the two-byte MVI at 0004h,
// so it is written L0004+1, with L0004 given by an EQU and the MVI line left unlabelled.
TEST_F(ListingTest, RestartVectorsAndOneAboveAnInstruction) {
    FlatMemory m;
    m.Put(0x0000, {0xC7,                // RST 0
                   0x21, 0x05, 0x00,    // LXI H,0005h: one above the MVI at 0004h
                   0x3E, 0x00});        // MVI A,0
    ListingWriter w(*m, ListingOptions{});
    EXPECT_EQ(w.Write({{0, 5, 0, AreaCode, false}}), Lines({
                                                         "L0000:   RST  0",
                                                         "         LXI  H,L0004+1",
                                                         "         MVI  A,00H",
                                                         "",
                                                         "; labels outside the listed lines",
                                                         "L0004    EQU  0004H",
                                                         "",
                                                     }));
}

// The window's three fields: From and To must read and To not lie below
// From; the offset is not tested: a text that does not read gives -1, which
// like every offset is taken modulo 10000h.
TEST(ListingAreas, FieldsGiveTheAreaAndTheOffsetIsNotTested) {
    struct Case {
        const char *from, *to, *offset;
        bool hex;
        int32_t type;
        bool dwLabels;
        bool added;
        DisassArea want;
    };
    // "04096" in decimal is 1000h. "70000" is above FFFFh and does not read, giving -1, kept as
    // FFFFh. The label flag survives only on word areas: the bytes case passes true and gets
    // false.
    const Case cases[] = {
        {"#1000", "#10FF", "#4000", true, AreaCode, false, true, {0x1000, 0x10FF, 0x4000, AreaCode, false}},
        {"04096", "04351", "16384", false, AreaBytes, true, true, {0x1000, 0x10FF, 0x4000, AreaBytes, false}},
        {"#0000", "#0003", "#0000", true, AreaWords, true, true, {0, 3, 0, AreaWords, true}},
        // Offsets that do not read.
        {"00000", "00010", "70000", false, AreaCode, false, true, {0, 10, 0xFFFF, AreaCode, false}},
        {"#0000", "#0010", "#", true, AreaCode, false, true, {0, 0x10, 0xFFFF, AreaCode, false}},
        {"#0000", "#0010", "#12G4", true, AreaCode, false, true, {0, 0x10, 0xFFFF, AreaCode, false}},
        // Bounds that do not read, or To below From.
        {"70000", "00010", "00000", false, AreaCode, false, false, {}},
        {"#0000", "#", "#0000", true, AreaCode, false, false, {}},
        {"#0005", "#0004", "#0000", true, AreaCode, false, false, {}},
    };
    for (const Case& c : cases) {
        // The area starts filled with 7s so a failed read can be seen to leave it as it was.
        DisassArea a{7, 7, 7, AreaSpace, true};
        EXPECT_EQ(AreaFromFields(c.from, c.to, c.offset, c.hex, c.type, c.dwLabels, a), c.added) << c.from << " " << c.offset;
        const DisassArea untouched{7, 7, 7, AreaSpace, true};
        EXPECT_EQ(a, c.added ? c.want : untouched) << c.from << " " << c.offset;
    }
}

// Offsets wrap modulo 10000h: 4000h + C000h starts at 0000h. An offset of -1, from above to and
// type 5 are invalid. A words area 0 to 4 holds five bytes, taken as three whole words, so the
// next free address is 6; as bytes it is 5. An area whose from equals an existing one goes after
// it.
TEST(ListingAreas, ValidityInsertionAndNextAddress) {
    EXPECT_TRUE(AreaIsValid({0, 0xFFFF, 0, AreaCode, false}));
    EXPECT_TRUE(AreaIsValid({0x4000, 0x7FFF, 0xC000, AreaCode, false}));  // moved down to 0000h
    EXPECT_TRUE(AreaIsValid({0x8000, 0x9000, 0x7800, AreaCode, false}));   // runs on from 0000h
    EXPECT_FALSE(AreaIsValid({0, 10, -1, AreaCode, false}));               // unreadable offset
    EXPECT_FALSE(AreaIsValid({5, 4, 0, AreaCode, false}));
    EXPECT_FALSE(AreaIsValid({0, 4, 0, 5, false}));
    EXPECT_EQ(NextFreeAddress({0, 4, 0, AreaWords, false}), 6);
    EXPECT_EQ(NextFreeAddress({0, 4, 0, AreaBytes, false}), 5);
    std::vector<DisassArea> list;
    InsertArea(list, {0x100, 0x1FF, 0, AreaCode, false});
    InsertArea(list, {0x000, 0x0FF, 0, AreaBytes, false});
    InsertArea(list, {0x100, 0x10F, 0, AreaText, false});  // after the equal one
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].from, 0);
    EXPECT_EQ(list[1].type, AreaCode);
    EXPECT_EQ(list[2].type, AreaText);
}

// Each area is a CR LF line of from, to, offset, type and flag in decimal. Parsing accepts blanks
// after commas, LF-only ends and blank lines. It returns 0, or the number of the first bad line,
// keeping the areas read before it.
TEST(ListingAreas, ListFiles) {
    const std::vector<DisassArea> areas = {{0, 2, 0, AreaCode, false}, {3, 10, 16384, AreaWords, true}};
    EXPECT_EQ(AreaListText(areas), "0,2,0,0,0\r\n3,10,16384,3,1\r\n");
    std::vector<DisassArea> read;
    EXPECT_EQ(ParseAreaList("0,2,0,0,0\r\n 3, 10, 16384, 3, 1\n\n", read), 0);
    EXPECT_EQ(read, areas);
    // The third line has type 5: two areas stay, line 3 is reported.
    EXPECT_EQ(ParseAreaList("0,2,0,0,0\r\n3,10,0,1,0\r\n5,6,0,5,0\r\n7,8,0,0,0\r\n", read), 3);
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(ParseAreaList("1,2 ,0,0,0", read), 1);      // comma must follow directly
    EXPECT_EQ(ParseAreaList("\r\n\r\n9,8,0,0,0", read), 3);  // to below from
    EXPECT_EQ(ParseAreaList("0,65536,0,0,0", read), 1);
    EXPECT_EQ(ParseAreaList("", read), 0);
}

// The longer old text must be gone entirely after the save; a path in a missing folder makes the
// save fail.
TEST_F(ListingTest, SavedThroughTheSafeReplace) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orvik-listing-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "out.asm").string();
    { std::ofstream(path) << "old contents that are longer than the listing itself ..................."; }
    ASSERT_TRUE(SaveListing(path, *mem, {{0x0006, 0x0006, 0, AreaCode, false}}, ListingOptions{}));
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), Lines({"         HLT", ""}));
    EXPECT_FALSE(SaveListing((dir / "no-such-folder" / "x.asm").string(), *mem,
                             {{0, 0, 0, AreaCode, false}}, ListingOptions{}));
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// An area whose relocated addresses pass FFFFh goes on at 0000h.
TEST_F(ListingTest, RelocationWrapsPastFFFFh) {
    // 1000h + EFFEh is FFFEh, so the JMP stored at 1002h lists at 0000h and its target FFFEh is
    // the area's first NOP.
    mem.Put(0x1000, {0x00, 0x00, 0xC3, 0xFE, 0xFF});  // NOP; NOP; JMP FFFEh
    const DisassArea area{0x1000, 0x1004, 0xEFFE, AreaCode, false};
    ASSERT_TRUE(AreaIsValid(area));
    EXPECT_EQ(Write({area}, ListingOptions{}), Lines({"LFFFE:   NOP", "         NOP", "         JMP  LFFFE", "", ""}));
    ListingOptions addresses;
    addresses.labels = false;
    EXPECT_EQ(Write({area}, addresses), Lines({"FFFE   NOP", "FFFF   NOP", "0000   JMP  FFFE", "", ""}));
    std::vector<DisassArea> loaded;
    // 4096, 4100 and 61438 are 1000h, 1004h and EFFEh, the area built above.
    EXPECT_EQ(ParseAreaList("4096,4100,61438,0,0\r\n", loaded), 0);
    EXPECT_EQ(loaded, std::vector<DisassArea>{area});
}

}  // namespace
