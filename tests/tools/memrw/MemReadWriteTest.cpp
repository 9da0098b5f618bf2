/*
 * Checks the memory read/write tool against memory models built in place and against files in a
 * temporary folder. Range fields are parsed with fallbacks, and the controls offered depend on the
 * model, the memory class and the third argument. Copies between memory, files and vectors stay
 * inside the 64 KB address space, and each copy applies its own source, remap or page setting and
 * then leaves the memory's flags as they were. File lengths above 65535 bytes are clamped and
 * reported, and paths that cannot be opened or created give a result code instead of data.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/core/ModelIndex.h"
#include "machine/cpu/ChipMemoryModels.h"
#include "tests/common/TestTempDir.h"
#include "tools/memrw/MemReadWrite.h"

namespace {

// Builds a memory model with a ROM of romKb kilobytes, resets it and ends the boot mapping, so
// each test starts from the map a running machine has.
template <class M>
std::unique_ptr<M> Running(uint8_t romKb) {
    auto m = std::make_unique<M>(romKb);
    m->Reset();
    m->EndBootMapping();
    return m;
}

// One row of field input: the three texts, whether they are hex and whether paging applies, then
// the expected result and the start, length and page the values hold afterwards.
struct ValueCase {
    const char* name;
    const char* start;
    const char* length;
    const char* page;
    bool hex;
    bool paging;
    bool valid;
    int32_t startOut, lengthOut, pageOut;
};

class MemRangeRead : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MemRangeRead, ChecksAndFallsBack) {
    const ValueCase& c = GetParam();
    MemRangeValues v;
    // The page starts at 9 so each row shows whether Read kept it (9), took the field (PageRead
    // gives 7) or reset it (PageTooLarge gives 0).
    v.page = 9;
    EXPECT_EQ(v.Read(c.start, c.length, c.page, c.hex, c.paging), c.valid);
    EXPECT_EQ(v.start, c.startOut);
    EXPECT_EQ(v.length, c.lengthOut);
    EXPECT_EQ(v.page, c.pageOut);
}

// Traced rows: #FFFF is the largest start accepted, while 65536 fails and leaves start 0; a zero
// length fails and leaves 1; in Garbage the start is refused, yet the length #0010 is still read
// as 16.
INSTANTIATE_TEST_SUITE_P(
    Fields, MemRangeRead,
    ::testing::Values(
        ValueCase{"HexFFFF", "#FFFF", "#1000", "#00", true, false, true, 0xFFFF, 0x1000, 9},
        ValueCase{"Decimal65536", "65536", "04096", "000", false, false, false, 0, 4096, 9},
        ValueCase{"LengthZero", "#0000", "#0000", "#00", true, false, false, 0, 1, 9},
        ValueCase{"PageRead", "00000", "00001", "007", false, true, true, 0, 1, 7},
        ValueCase{"PageTooLarge", "#0000", "#0001", "#80", true, true, false, 0, 1, 0},
        ValueCase{"Garbage", "#XYZ0", "#0010", "#00", true, false, false, 0, 16, 9}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Controls differ by model and memory class: read-from is on for the third argument true and off
// for false, page only on the extended 2A memory, and remap only on C2717 for either value of that
// argument.
TEST(MemRwControls, PerModelAndDirection) {
    auto m2a = Running<ChipMemory2A>(4);
    auto m2aEx = Running<ChipMemory2AEx>(4);
    auto m12 = Running<ChipMemory12>(4);
    auto c2717 = Running<ChipMemoryC2717>(16);
    EXPECT_TRUE(MemRwControls(kModel2A, *m2a, true).readFrom);
    EXPECT_FALSE(MemRwControls(kModel2A, *m2a, false).readFrom);
    EXPECT_FALSE(MemRwControls(kModel2A, *m2a, true).page);
    EXPECT_TRUE(MemRwControls(kModel2A, *m2aEx, true).page);
    EXPECT_FALSE(MemRwControls(kModel1, *m12, true).readFrom);
    EXPECT_FALSE(MemRwControls(kModel1, *m12, true).remap);
    EXPECT_TRUE(MemRwControls(kModelC2717, *c2717, false).remap);
    EXPECT_TRUE(MemRwControls(kModelC2717, *c2717, true).readFrom);
}

// Saves 20h bytes from FFF0h: the 16 real bytes come out as written, and the 16 past FFFFh are
// written as FFh instead of wrapping to 0000h.
TEST(MemReadWrite, SaveBeyondFFFFGivesFFh) {
    TestTempDir dir;
    auto m = Running<ChipMemory2A>(4);
    for (int a = 0xFFF0; a <= 0xFFFF; ++a) m->WriteByte(a, static_cast<uint8_t>(a));
    MemCopyOptions o;
    o.start = 0xFFF0;
    o.length = 0x20;
    o.fromRam = true;
    const MemFileResult r = SaveMemoryToFile(*m, kModel2A, o, dir.file("dump.bin"));
    ASSERT_EQ(r.result, MemFileResult::Done);
    const std::string bytes = dir.read("dump.bin");
    ASSERT_EQ(bytes.size(), 32u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t>(bytes[i]), 0xF0 + i);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(static_cast<uint8_t>(bytes[i]), 0xFF);
}

// The ROM byte and the RAM byte under it at 8000h differ (11h and 22h), so fromRam alone decides
// which one is read.
TEST(MemReadWrite, SourceRamOrRomAndFlagsRestored) {
    auto m = Running<ChipMemory2A>(4);
    m->GetRom()[0] = 0x11;
    // RAM under the ROM window of Model-2A (ROM at 8000h).
    m->SetAllRamFlag(1);
    m->WriteByte(0x8000, 0x22);
    m->SetAllRamFlag(0);
    MemCopyOptions o;
    o.start = 0x8000;
    o.length = 1;
    o.fromRam = false;
    EXPECT_EQ(ReadMemoryRange(*m, kModel2A, o)[0], 0x11);
    o.fromRam = true;
    EXPECT_EQ(ReadMemoryRange(*m, kModel2A, o)[0], 0x22);
    EXPECT_EQ(m->GetAllRamFlag(), 0);
}

// Remap is switched on only for the copy: the write lands at C011h in the remapped map, which
// plain reads show once the flag is set, while a copy with remap off reads 00h there.
TEST(MemReadWrite, ConsulRemapOnlyWhileCopying) {
    auto m = Running<ChipMemoryC2717>(16);
    MemCopyOptions o;
    o.start = 0xC011;
    o.length = 1;
    o.remap = true;
    WriteMemoryRange(*m, kModelC2717, o, {0x5A});
    EXPECT_EQ(m->GetRemapFlag(), 0);
    EXPECT_EQ(ReadMemoryRange(*m, kModelC2717, o)[0], 0x5A);
    m->SetRemapFlag(1);
    EXPECT_EQ(m->ReadByte(0xC011), 0x5A);
    o.remap = false;
    EXPECT_EQ(ReadMemoryRange(*m, kModelC2717, o)[0], 0x00);
    EXPECT_EQ(m->GetRemapFlag(), 1);
}

// Page 7 is selected for the copy only, so the bytes are seen at 1000h once the register itself is
// set to 7.
TEST(MemReadWrite, PageSetDuringTheCopyAndRestored) {
    auto m = Running<ChipMemory2AEx>(4);
    m->SetPagingRegister(0);
    MemCopyOptions o;
    o.start = 0x1000;
    o.length = 2;
    o.page = 7;
    WriteMemoryRange(*m, kModel2A, o, {1, 2});
    EXPECT_EQ(m->GetPagingRegister(), 0);
    EXPECT_EQ(ReadMemoryRange(*m, kModel2A, o), (std::vector<uint8_t>{1, 2}));
    m->SetPagingRegister(7);
    EXPECT_EQ(m->ReadByte(0x1000), 1);
}

// A 10-byte file under a 4096 length loads 10 bytes, reports length 10 and leaves 010Ah untouched.
TEST(MemReadWrite, ShortFileLoadsItsBytesAndSetsTheLength) {
    TestTempDir dir;
    dir.write("ten.bin", "0123456789");
    auto m = Running<ChipMemory2A>(4);
    MemCopyOptions o;
    o.start = 0x0100;
    o.length = 4096;
    const MemFileResult r = LoadFileToMemory(*m, kModel2A, o, dir.file("ten.bin"));
    EXPECT_EQ(r.result, MemFileResult::Done);
    EXPECT_EQ(r.length, 10);
    EXPECT_FALSE(r.clamped);
    EXPECT_EQ(m->ReadByte(0x0109), '9');
    EXPECT_EQ(m->ReadByte(0x010A), 0x00);
}

// From FFFEh only 'A' and 'B' fit; the other two bytes are dropped instead of wrapping to 0000h,
// though the length still reads 4.
TEST(MemReadWrite, WritesBeyondFFFFAreDropped) {
    TestTempDir dir;
    dir.write("four.bin", "ABCD");
    auto m = Running<ChipMemory2A>(4);
    MemCopyOptions o;
    o.start = 0xFFFE;
    o.length = 4;
    EXPECT_EQ(LoadFileToMemory(*m, kModel2A, o, dir.file("four.bin")).length, 4);
    EXPECT_EQ(m->ReadByte(0xFFFE), 'A');
    EXPECT_EQ(m->ReadByte(0xFFFF), 'B');
    EXPECT_EQ(m->ReadByte(0x0000), 0x00);
}

// An empty file, a missing file and a folder all give CannotOpen.
TEST(MemReadWrite, EmptyMissingOrFolderCannotBeOpened) {
    TestTempDir dir;
    dir.write("empty.bin", "");
    auto m = Running<ChipMemory2A>(4);
    MemCopyOptions o;
    for (const std::string& p : {dir.file("empty.bin"), dir.file("none.bin"), dir.path()})
        EXPECT_EQ(LoadFileToMemory(*m, kModel2A, o, p).result, MemFileResult::CannotOpen) << p;
}

TEST(MemReadWrite, LargeFilesAreClampedAndSaySo) {
    TestTempDir dir;
    dir.write("big.bin", std::string(70000, 'x'));
    bool clamped = false;
    EXPECT_EQ(PresetLength(dir.file("big.bin"), &clamped), 65535);
    EXPECT_TRUE(clamped);
    auto m = Running<ChipMemory2A>(4);
    MemCopyOptions o;
    o.length = 65535;
    const MemFileResult r = LoadFileToMemory(*m, kModel2A, o, dir.file("big.bin"));
    EXPECT_EQ(r.length, 65535);
    EXPECT_TRUE(r.clamped);
    dir.write("small.bin", "xy");
    EXPECT_EQ(PresetLength(dir.file("small.bin"), &clamped), 2);
    EXPECT_FALSE(clamped);
}

// Every file longer than the largest range gets the largest range and the
// warning, whatever its size (sparse files, so no disk is used).
TEST(MemReadWrite, PresetLengthFollowsOneRuleForEverySize) {
    struct Case {
        int64_t size;
        int32_t length;
        bool clamped;
    };
    const int64_t GiB = int64_t(1) << 30;
    // Sizes on either side of 2 GiB and 4 GiB must still give 65535 with the warning, as any size
    // above 65535 does; sizes 0 and 1 both give 1.
    const Case cases[] = {
        {0, 1, false},
        {1, 1, false},
        {65535, 65535, false},
        {65536, 65535, true},
        {64 << 20, 65535, true},
        {2 * GiB - 1, 65535, true},
        {2 * GiB, 65535, true},
        {4 * GiB - 1, 65535, true},
        {4 * GiB, 65535, true},
        {4 * GiB + 1, 65535, true},
        {5 * GiB + 3, 65535, true},
    };
    TestTempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("sparse-" + std::to_string(c.size) + ".bin");
        dir.write("sparse-" + std::to_string(c.size) + ".bin", "");
        std::error_code ec;
        // resize_file makes a sparse file of the wanted size without writing its data.
        std::filesystem::resize_file(path, static_cast<uintmax_t>(c.size), ec);
        ASSERT_FALSE(ec) << ec.message();
        // The flag starts opposite to the expected value, so each case proves PresetLength wrote
        // it.
        bool clamped = !c.clamped;
        EXPECT_EQ(PresetLength(path, &clamped), c.length) << c.size;
        EXPECT_EQ(clamped, c.clamped) << c.size;
    }
    bool clamped = true;
    // A missing file gives the length 1 and no warning.
    EXPECT_EQ(PresetLength(dir.file("missing.bin"), &clamped), 1);
    EXPECT_FALSE(clamped);
}

// A path through folders that do not exist gives CannotCreate.
TEST(MemReadWrite, FailedSaveIsReported) {
    TestTempDir dir;
    auto m = Running<ChipMemory2A>(4);
    MemCopyOptions o;
    EXPECT_EQ(SaveMemoryToFile(*m, kModel2A, o, dir.file("no/such/dump.bin")).result,
              MemFileResult::CannotCreate);
}

}  // namespace
