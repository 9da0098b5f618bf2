/*
 * Tests the file helpers of common/Files.h on real files in a fresh TestTempDir per test: size
 * lookup, reads and writes at an offset, whole-file replacement, creating medium images filled
 * with one byte value, and classifying why a file cannot be opened. Each test builds its files
 * first, calls one helper and then checks both the return value and what is left on disk,
 * including that no stray temporary or new file remains. Checks that depend on read permission run
 * the probe through AsNobody when the process is root, because root can read any file.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestTempDir.h"
#include "tests/common/AsNobody.h"
#include "common/Files.h"
#include "common/Lang.h"
#include "common/Paths.h"

namespace {

TEST(GetFileSizeByName, MissingEmptyAndSized) {
    TestTempDir dir;
    dir.write("empty.bin", "");
    dir.write("five.bin", "12345");
    // A missing file gives -1, which keeps it apart from the 0 of an empty file.
    EXPECT_EQ(GetFileSizeByName(dir.file("missing.bin")), -1);
    EXPECT_EQ(GetFileSizeByName(dir.file("empty.bin")), 0);
    EXPECT_EQ(GetFileSizeByName(dir.file("five.bin")), 5);
    EXPECT_EQ(GetFileSizeByName(dir.path()), -1);  // a folder is no file
}

TEST(ReadFilePart, AtAndPastTheEnd) {
    TestTempDir dir;
    dir.write("f.bin", "ABCDEFGHIJ");
    const std::string f = dir.file("f.bin");
    struct Case {
        // Each case is the offset and count asked for, the expected return and the bytes expected
        // in the buffer; for example offset 6 and count 10 on the ten-byte file return only the
        // four bytes GHIJ.
        int32_t offset, count, result;
        const char* bytes;
    } cases[] = {
        {0, 4, 4, "ABCD"}, {6, 10, 4, "GHIJ"},  // fewer at the end
        {10, 5, 0, ""},    {100, 5, 0, ""},     // at and past the end: 0, not -1
        {3, 0, 0, ""},     {3, -1, 0, ""},
    };
    for (const Case& c : cases) {
        // The buffer is zeroed and larger than any expected result; only the first result bytes
        // are compared with the expectation.
        char buf[16] = {};
        EXPECT_EQ(ReadFilePart(f, c.offset, buf, c.count), c.result) << c.offset << "," << c.count;
        EXPECT_EQ(std::string(buf, c.result > 0 ? c.result : 0), c.bytes);
    }
    char buf[4];
    EXPECT_EQ(ReadFilePart(dir.file("missing.bin"), 0, buf, 4), -1);
    // A missing file fails even with count 0, while count 0 on the existing file gave 0, so the
    // file must be opened whatever the count.
    EXPECT_EQ(ReadFilePart(dir.file("missing.bin"), 0, buf, 0), -1);
    EXPECT_EQ(ReadFilePart(f, -1, buf, 4), -1);  // the offset cannot be set
    EXPECT_FALSE(dir.exists("missing.bin"));     // reading never creates
}

TEST(WriteFilePart, CreateAlwaysAndKeep) {
    TestTempDir dir;
    const std::string f = dir.file("w.bin");
    // The calls build on each other: HELLO, then ip at offset 1 gives HipLO, then one byte at
    // offset 7 stretches the file to eight bytes with zeros at offsets 5 and 6.
    EXPECT_EQ(WriteFilePart(f, 0, "HELLO", 5, false), 5);  // created
    EXPECT_EQ(dir.read("w.bin"), "HELLO");
    EXPECT_EQ(WriteFilePart(f, 1, "ip", 2, false), 2);  // keeps the rest
    EXPECT_EQ(dir.read("w.bin"), "HipLO");
    EXPECT_EQ(WriteFilePart(f, 7, "!", 1, false), 1);  // past the end: the gap is zeros
    EXPECT_EQ(dir.read("w.bin"), std::string("HipLO\0\0!", 8));
    // The last argument true empties the file before writing, so only AB remains.
    EXPECT_EQ(WriteFilePart(f, 0, "AB", 2, true), 2);  // emptied first
    EXPECT_EQ(dir.read("w.bin"), "AB");
    EXPECT_EQ(WriteFilePart(f, 0, "XY", 0, true), 0);  // count 0 still empties
    EXPECT_EQ(dir.read("w.bin"), "");
    EXPECT_EQ(WriteFilePart(dir.file("new.bin"), 0, "", 0, false), 0);
    EXPECT_TRUE(dir.exists("new.bin"));
    EXPECT_EQ(WriteFilePart(dir.file("no/such/folder.bin"), 0, "A", 1, true), -1);
    EXPECT_EQ(WriteFilePart(f, -5, "A", 1, false), -1);
}

TEST(ReplaceFileContents, ReplacesWholeAndLeavesNoTemporaryFile) {
    TestTempDir dir;
    dir.write("c.xml", "old contents that are longer");
    EXPECT_TRUE(ReplaceFileContents(dir.file("c.xml"), "new", 3));
    EXPECT_EQ(dir.read("c.xml"), "new");
    int files = 0;
    // Counting the folder's entries shows that the replacement leaves no temporary file beside the
    // result.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(ReplaceFileContents(dir.file("no/such/c.xml"), "new", 3));
}

TEST(ReplaceFileContents, KeepsThePermissionsOfTheOldFile) {
    TestTempDir dir;
    dir.write("p.bin", "old");
    ASSERT_EQ(::chmod(dir.file("p.bin").c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileContents(dir.file("p.bin"), "new!", 4));
    struct stat st;
    ASSERT_EQ(::stat(dir.file("p.bin").c_str(), &st), 0);
    // The mask 07777 also takes in the setuid, setgid and sticky bits, so the mode must be exactly
    // 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.read("p.bin"), "new!");
}

class CreateMediumFileTest : public ::testing::Test {
protected:
    TestTempDir dir;
};

TEST_F(CreateMediumFileTest, DiskImageOf2880Blocks) {
    const std::string f = dir.file("disk.p32");
    // 368640 bytes are 2880 blocks of 128 bytes, and every byte must be the fill value 0xE5.
    ASSERT_TRUE(CreateMediumFile(f, 368640, 0xE5));
    std::string bytes = dir.read("disk.p32");
    ASSERT_EQ(bytes.size(), 368640u);
    EXPECT_EQ(bytes.find_first_not_of('\xE5'), std::string::npos);
    // RAM-disk image with zeros replaces the existing file.
    ASSERT_TRUE(CreateMediumFile(f, 196608, 0x00));
    bytes = dir.read("disk.p32");
    ASSERT_EQ(bytes.size(), 196608u);
    EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);
}

TEST_F(CreateMediumFileTest, SizeNotInWholeBlocksFailsAndKeepsTheOldFile) {
    dir.write("old.p32", "previous image");
    // 100 is not a multiple of 128, so the call fails and the existing file keeps its old
    // contents.
    EXPECT_FALSE(CreateMediumFile(dir.file("old.p32"), 100, 0xE5));
    EXPECT_EQ(dir.read("old.p32"), "previous image");
    // No new file and no temporary file are left behind.
    EXPECT_FALSE(CreateMediumFile(dir.file("new.p32"), 100, 0xE5));
    EXPECT_FALSE(dir.exists("new.p32"));
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);  // old.p32
}

TEST_F(CreateMediumFileTest, MissingFolderFails) {
    EXPECT_FALSE(CreateMediumFile(dir.file("no/such/folder/x.p32"), 128, 0xE5));
    // The missing folders are not created on the way to the failure.
    EXPECT_FALSE(dir.exists("no"));
}

TEST_F(CreateMediumFileTest, ThroughALinkTheLinkStays) {
    dir.write("target.p32", "old");
    std::filesystem::create_symlink(dir.file("target.p32"), dir.file("link.p32"));
    // Writing through a symbolic link changes the target's contents and leaves the link in place.
    ASSERT_TRUE(CreateMediumFile(dir.file("link.p32"), 256, 0xE5));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.p32")));
    EXPECT_EQ(dir.read("target.p32"), std::string(256, '\xE5'));
}

TEST_F(CreateMediumFileTest, EmptySizeGivesAnEmptyFile) {
    // A size of 0 is zero whole blocks, so it succeeds and gives an empty file.
    EXPECT_TRUE(CreateMediumFile(dir.file("zero.img"), 0, 0xE5));
    EXPECT_EQ(GetFileSizeByName(dir.file("zero.img")), 0);
}

// A file that may not be read is told as such (root reads everything: the
// look is made as nobody then).
TEST(FileProblemTest, AFileThatMayNotBeReadIsDenied) {
    TestTempDir dir;
    dir.write("secret.psn", "x");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.file("secret.psn").c_str(), 0200), 0);
    auto look = [&]() -> std::string {
        int error = 0;
        // OpenFileProblem reports the kind of problem and passes the errno value out through its
        // last argument.
        const FileProblem p = OpenFileProblem(dir.file("secret.psn"), O_RDONLY, &error);
        return p == FileProblem::Denied && error == EACCES ? "denied" : "other";
    };
    EXPECT_EQ(::geteuid() == 0 ? AsNobody(look) : look(), "denied");
    // RegularFileProblem returns None for the same file even though it cannot be read.
    EXPECT_EQ(RegularFileProblem(dir.file("secret.psn")), FileProblem::None);
}

}  // namespace
