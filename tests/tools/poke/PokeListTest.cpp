/*
 * Tests the poke list: how each poke is shown in hex or decimal, the remap flag kept only for
 * addresses C000h..CFFFh, notes mixed with pokes, ticking and group toggling, moving entries,
 * applying ticked pokes to chip memory, and saving and loading text files. Each test builds a list
 * through AddPoke and AddNote, then checks it through At, Count and AnyItemChecked. The load cases
 * show that a file is read line by line and that reading stops at the first line it rejects,
 * keeping the entries read before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/core/ModelIndex.h"
#include "machine/cpu/ChipMemoryModels.h"
#include "tests/common/TestTempDir.h"
#include "tools/poke/PokeList.h"

namespace {

// Builds a PokeItem by hand, outside any PokeList, so PokeItemText is checked on its raw fields
// alone.
PokeItem Poke(int32_t address, int32_t value, uint8_t remap) {
    PokeItem item;
    item.address = address;
    item.value = value;
    item.remap = remap;
    return item;
}

// With remap 1 the text gets an "X/" prefix. Hex pads the address to four digits and the value to
// two, so C000h and 10 give "X/#C000,#0A". Decimal gives "X/49152,10", and remap 0 gives no
// prefix.
TEST(PokeItemText, BothRadixes) {
    EXPECT_EQ(PokeItemText(Poke(0xC000, 10, 1), true), "X/#C000,#0A");
    EXPECT_EQ(PokeItemText(Poke(0xC000, 10, 1), false), "X/49152,10");
    EXPECT_EQ(PokeItemText(Poke(5, 0, 0), true), "#0005,#00");
    EXPECT_EQ(PokeItemText(Poke(5, 0, 0), false), "5,0");
}

// The remap request is kept only inside C000h..CFFFh, both ends included; the neighbours BFFFh and
// D000h get remap 0, and their text has no "X/" prefix.
TEST(PokeList, RemapFlagOnlyInsideTheRemappedArea) {
    PokeList list;
    list.AddPoke(0xC000, 1, true, true);
    list.AddPoke(0xCFFF, 2, true, true);
    list.AddPoke(0xBFFF, 3, true, true);
    list.AddPoke(0xD000, 4, true, true);
    EXPECT_EQ(list.At(0).remap, 1);
    EXPECT_EQ(list.At(1).remap, 1);
    EXPECT_EQ(list.At(2).remap, 0);
    EXPECT_EQ(list.At(3).remap, 0);
    EXPECT_EQ(list.At(3).text, "#D000,#04");
}

// An empty note is refused with -1 and adds nothing, which is why Count is 3. The index argument
// inserts: the note goes to 0 and the poke to 1, so the order becomes note, poke 2, poke 1.
TEST(PokeList, InsertNotesAndDelete) {
    PokeList list;
    list.AddPoke(1, 1, false, false);
    EXPECT_EQ(list.AddNote(""), -1);
    EXPECT_EQ(list.AddNote("Lives", 0), 0);
    list.AddPoke(2, 2, false, false, 1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.At(0).IsNote());
    EXPECT_EQ(list.At(1).address, 2);
    EXPECT_EQ(list.At(2).address, 1);
    list.SetChecked(0, true);  // a note cannot be ticked
    EXPECT_FALSE(list.AnyItemChecked());
    list.SetChecked(2, true);
    EXPECT_TRUE(list.AnyItemChecked());
    // Deleting the only ticked poke leaves nothing ticked.
    list.Delete(2);
    EXPECT_FALSE(list.AnyItemChecked());
    list.Delete(7);  // outside: nothing
    EXPECT_EQ(list.Count(), 2);
}

// ToggleGroup(i) works on the pokes after entry i up to the next note, and all of them take the
// inverse of the group's first poke. Here entry 1 is unticked and entry 2 ticked, so both become
// ticked, while entry 4 in group B stays as it was.
TEST(PokeList, DoubleClickTogglesTheGroupAfterTheEntry) {
    PokeList list;
    list.AddNote("A");
    list.AddPoke(1, 1, false, false);
    list.AddPoke(2, 2, false, false);
    list.AddNote("B");
    list.AddPoke(3, 3, false, false);
    list.SetChecked(2, true);
    list.ToggleGroup(0);  // entries 1, 2 take the inverse of entry 1 (unticked)
    EXPECT_TRUE(list.At(1).checked);
    EXPECT_TRUE(list.At(2).checked);
    EXPECT_FALSE(list.At(4).checked);
    list.ToggleGroup(0);
    EXPECT_FALSE(list.At(1).checked);
    EXPECT_FALSE(list.At(2).checked);
    list.ToggleGroup(-1);  // none selected: from the first entry, a note: no group
    EXPECT_FALSE(list.AnyItemChecked());
    list.ToggleGroup(4);  // the last entry: nothing
    EXPECT_FALSE(list.At(4).checked);
    // Entry 3 is note B, so its group is entry 4 alone.
    list.ToggleGroup(3);
    EXPECT_TRUE(list.At(4).checked);
}

// A moved poke keeps its hex text; Move(1,1) and an out-of-range source index 5 leave the order
// unchanged. RefreshTexts(false) rewrites every text in decimal.
TEST(PokeList, MoveAndRefreshTexts) {
    PokeList list;
    list.AddPoke(0xC000, 10, true, true);
    list.AddPoke(1, 2, false, true);
    list.Move(0, 1);
    EXPECT_EQ(list.At(1).text, "X/#C000,#0A");
    list.Move(1, 1);
    list.Move(5, 0);
    EXPECT_EQ(list.At(0).address, 1);
    list.RefreshTexts(false);
    EXPECT_EQ(list.At(1).text, "X/49152,10");
    EXPECT_EQ(list.At(0).text, "1,2");
}

// Runs once with the machine's remap flag clear and once with it set. Apply writes only the ticked
// pokes and leaves the machine's flag as it found it afterwards.
TEST(PokeListApply, ConsulWritesFlaggedPokesRemappedAndRestoresTheState) {
    for (uint8_t machineRemap : {0, 1}) {
        ChipMemoryC2717 memory;
        memory.Reset();
        memory.EndBootMapping();
        memory.SetRemapFlag(machineRemap);
        PokeList list;
        list.AddPoke(0xC011, 0x5A, true, true);
        list.AddPoke(0xC012, 0xA5, false, true);
        list.AddPoke(0x1000, 0x77, false, true);
        list.AddPoke(0x1001, 0x66, false, true);
        for (int i = 0; i < 3; ++i) list.SetChecked(i, true);
        list.Apply(memory, kModelC2717);
        EXPECT_EQ(memory.GetRemapFlag(), machineRemap);
        // The remapped poke is read back with the flag forced to 1, and the flag is then returned
        // before the plain reads.
        memory.SetRemapFlag(1);
        EXPECT_EQ(memory.ReadByte(0xC011), 0x5A);
        memory.SetRemapFlag(machineRemap);
        EXPECT_EQ(memory.ReadByte(0xC012), 0xA5);
        EXPECT_EQ(memory.ReadByte(0x1000), 0x77);
        EXPECT_EQ(memory.ReadByte(0x1001), 0x00);  // not ticked
    }
}

// On this model the item's remap flag has no effect: the machine flag stays 0 and the byte is read
// in the plain mapping.
TEST(PokeListApply, OtherModelsIgnoreTheFlag) {
    ChipMemory2A memory(4);
    memory.Reset();
    memory.EndBootMapping();
    PokeList list;
    list.AddPoke(0xC011, 0x5A, true, true);
    list.SetChecked(0, true);
    list.Apply(memory, kModel2A);
    EXPECT_EQ(memory.GetRemapFlag(), 0);
    EXPECT_EQ(memory.ReadByte(0xC011), 0x5A);
}

// FileText is always decimal with CRLF endings, and a note is written as "; " plus its text.
// Loading with true shows the remap poke in hex again; the note text comes back without "; ", and
// nothing is ticked.
TEST(PokeListFile, SavesDecimalAndLoadsBack) {
    TestTempDir dir;
    PokeList list;
    list.AddNote("Lives");
    list.AddPoke(0xC000, 10, true, true);
    list.AddPoke(300, 255, false, true);
    EXPECT_EQ(list.FileText(), "; Lives\r\nX/49152,10\r\n300,255\r\n");
    ASSERT_TRUE(list.Save(dir.file("p.txt")));
    EXPECT_EQ(dir.read("p.txt"), list.FileText());

    PokeList back;
    const PokeLoadResult r = back.Load(dir.file("p.txt"), true);
    EXPECT_EQ(r.result, PokeLoadResult::Loaded);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_TRUE(back.At(0).IsNote());
    EXPECT_EQ(back.At(0).text, "Lives");
    EXPECT_EQ(back.At(1).text, "X/#C000,#0A");
    EXPECT_EQ(back.At(2).address, 300);
    EXPECT_EQ(back.At(2).value, 255);
    EXPECT_FALSE(back.AnyItemChecked());
}

TEST(PokeListFile, FailedSaveIsReported) {
    TestTempDir dir;
    PokeList list;
    list.AddPoke(1, 1, false, false);
    EXPECT_FALSE(list.Save(dir.file("missing/folder/p.txt")));
}

// result holds a PokeLoadResult value, badLine is the 1-based number of the first rejected line,
// and entries is the count left in the list afterwards.
struct LoadCase {
    const char* name;
    std::string text;
    int result;
    int badLine;
    int entries;
};

class PokeListLoad : public ::testing::TestWithParam<LoadCase> {};

// The poke added first shows that Load replaces the list. badLine is compared only when the result
// is BadLine.
TEST_P(PokeListLoad, StopsAtTheFirstBadLine) {
    const LoadCase& c = GetParam();
    TestTempDir dir;
    dir.write("p.txt", c.text);
    PokeList list;
    list.AddPoke(9, 9, false, false);  // replaced by the file's entries
    const PokeLoadResult r = list.Load(dir.file("p.txt"), false);
    EXPECT_EQ(r.result, c.result);
    if (c.result == PokeLoadResult::BadLine) {
        EXPECT_EQ(r.badLine, c.badLine);
    }
    EXPECT_EQ(list.Count(), c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PokeListLoad,
    ::testing::Values(
        LoadCase{"RemapInArea", "X/49152,1\r\n", PokeLoadResult::Loaded, 0, 1},
        LoadCase{"RemapAtTheAreasEnd", "X/53247,1\r\n", PokeLoadResult::Loaded, 0, 1},
        LoadCase{"RemapPastTheArea", "1,1\r\nX/53248,1\r\n3,3\r\n", PokeLoadResult::BadLine, 2, 1},
        LoadCase{"RemapBelowTheArea", "X/49151,1\r\n", PokeLoadResult::BadLine, 1, 0},
        LoadCase{"RemapAtZero", "2,2\r\n; note\r\nX/0,2\r\n", PokeLoadResult::BadLine, 3, 2},
        LoadCase{"LowerCaseX", "1,1\r\nx/49152,1\r\n", PokeLoadResult::BadLine, 2, 1},
        LoadCase{"BlankAfterComma", "100, 5\r\n", PokeLoadResult::BadLine, 1, 0},
        LoadCase{"TextAfterValue", "100,5;\r\n", PokeLoadResult::BadLine, 1, 0},
        LoadCase{"AddressTooLarge", "65536,0\r\n", PokeLoadResult::BadLine, 1, 0},
        LoadCase{"ValueTooLarge", "100,256\r\n", PokeLoadResult::BadLine, 1, 0},
        LoadCase{"NoComma", "100\r\n", PokeLoadResult::BadLine, 1, 0},
        LoadCase{"EmptyLinesCount", "\r\n\n  1,1  \r\n\r\n\t\r\n 7\r\n", PokeLoadResult::BadLine, 6, 1},
        LoadCase{"BlanksAndLfOnly", "  \n 1,2\n\n3,4   \n", PokeLoadResult::Loaded, 0, 2},
        LoadCase{"Empty", "", PokeLoadResult::Loaded, 0, 0}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The blanks after ';' are dropped on load, and saving writes a single blank after ';'.
TEST(PokeListFile, NoteLineIsTrimmed) {
    TestTempDir dir;
    dir.write("p.txt", ";   word\r\n");
    PokeList list;
    ASSERT_EQ(list.Load(dir.file("p.txt"), false).result, PokeLoadResult::Loaded);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0).text, "word");
    EXPECT_EQ(list.FileText(), "; word\r\n");
}

// A note of nothing (";" alone, or "; " as saving writes an empty note) stays a
// note: the groups after it keep their bounds.
TEST(PokeListFile, EmptyNoteLineStaysANote) {
    TestTempDir dir;
    dir.write("p.txt", "1,1\r\n;\r\n2,2\r\n;   \r\n3,3\r\n");
    PokeList list;
    ASSERT_EQ(list.Load(dir.file("p.txt"), false).result, PokeLoadResult::Loaded);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_TRUE(list.At(1).IsNote());
    EXPECT_EQ(list.At(1).text, "");
    EXPECT_TRUE(list.At(3).IsNote());
    // An empty note is saved as "; " with its trailing blank.
    EXPECT_EQ(list.FileText(), "1,1\r\n; \r\n2,2\r\n; \r\n3,3\r\n");
}

// A missing file and a folder both give CannotOpen, and the list keeps its poke.
TEST(PokeListFile, MissingFileOrFolderCannotBeOpenedAndKeepsTheList) {
    TestTempDir dir;
    PokeList list;
    list.AddPoke(1, 1, false, false);
    EXPECT_EQ(list.Load(dir.file("none.txt"), false).result, PokeLoadResult::CannotOpen);
    EXPECT_EQ(list.Load(dir.path(), false).result, PokeLoadResult::CannotOpen);
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
