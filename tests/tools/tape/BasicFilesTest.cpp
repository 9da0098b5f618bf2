// The BASIC export and import files: what lands on disk, and every failure
// returned to the caller with the path it concerns.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/TestTempDir.h"
#include "tools/tape/BasicFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// "7 END": link 2407h, line 7, END (80h), the line's 00h, the end link.
const Bytes kSevenEnd = {0x07, 0x24, 0x07, 0x00, 0x80, 0x00, 0x00, 0x00};

// Counts the regular files anywhere below the folder, so that the failure tests can prove no
// temporary file was left behind.
size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) n += entry.is_regular_file();
    return n;
}

// The 100-byte file is cut to the new text, not partly overwritten, and every line, the last
// included, ends in CRLF. The returned TapeFileError tests false when nothing failed.
TEST(BasicFilesTest, ExportWritesCrLfLinesOverTheWholeFile) {
    TestTempDir dir;
    dir.write("prog.txt", std::string(100, 'x'));
    BasicExport text;
    text.lines = {"10 PRINT 1", "20 END"};
    EXPECT_FALSE(ExportBasicFile(dir.file("prog.txt"), text));
    EXPECT_EQ(dir.read("prog.txt"), "10 PRINT 1\r\n20 END\r\n");
}

// A missing folder gives WriteFailed with the exact path that was asked for.
TEST(BasicFilesTest, FailedExportReachesTheCallerAndLeavesTheTargetAlone) {
    TestTempDir dir;
    BasicExport text;
    text.lines = {"7 END"};
    const std::string missing = dir.file("no-folder/prog.txt");
    TapeFileError e = ExportBasicFile(missing, text);
    EXPECT_EQ(e.code, TapeFileError::WriteFailed);
    EXPECT_EQ(e.path, missing);
    // A folder of that name is not a file to replace.
    std::filesystem::create_directory(dir.file("taken.txt"));
    // An existing folder of the target's name fails the same way and is left in place.
    e = ExportBasicFile(dir.file("taken.txt"), text);
    EXPECT_EQ(e.code, TapeFileError::WriteFailed);
    EXPECT_EQ(e.path, dir.file("taken.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.txt")));
}

// The tokenised bytes equal kSevenEnd, and a valid line adds nothing to the log.
TEST(BasicFilesTest, ImportTokenisesTheFile) {
    TestTempDir dir;
    dir.write("prog.txt", "7 END\n");
    BasicImport program;
    EXPECT_FALSE(ImportBasicFile(dir.file("prog.txt"), program));
    EXPECT_EQ(program.bytes, kSevenEnd);
    EXPECT_TRUE(program.log.empty());
}

// A missing file, a FIFO and a folder all give FileUnreadable with their own path, and the
// caller's bytes {1,2,3} stay untouched.
TEST(BasicFilesTest, ImportRefusesWhatIsNotARegularFile) {
    TestTempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder"));
    for (const char* name : {"missing.txt", "pipe", "folder"}) {
        BasicImport program;
        program.bytes = {1, 2, 3};
        const TapeFileError e = ImportBasicFile(dir.file(name), program);
        EXPECT_EQ(e.code, TapeFileError::FileUnreadable) << name;
        EXPECT_EQ(e.path, dir.file(name)) << name;
        EXPECT_EQ(program.bytes, (Bytes{1, 2, 3})) << name;
    }
}

// A lone LF becomes CRLF, and no line end is added after the last text.
TEST(BasicFilesTest, LogGetsCrLfLineEnds) {
    TestTempDir dir;
    EXPECT_FALSE(WriteBasicLogFile(dir.file("prog.txt.log"), "first\nsecond"));
    EXPECT_EQ(dir.read("prog.txt.log"), "first\r\nsecond");
    const TapeFileError e = WriteBasicLogFile(dir.file("no-folder/prog.txt.log"), "first");
    EXPECT_EQ(e.code, TapeFileError::WriteFailed);
    EXPECT_EQ(e.path, dir.file("no-folder/prog.txt.log"));
}

// The temporary name is the text's path plus "-", the stamp and "-tmp.tmp". When that name is
// taken, the stamp goes up by one: 12345 becomes 12346, and 500 becomes 501. The text file itself
// is never changed.
TEST(BasicFilesTest, ProgramWaitsBesideItsTextNamedByTheStamp) {
    TestTempDir dir;
    dir.write("prog.txt", "7 END\n");
    std::string stored;
    ASSERT_FALSE(WriteTempProgram(dir.file("prog.txt"), 12345, kSevenEnd, stored));
    EXPECT_EQ(stored, dir.file("prog.txt-12345-tmp.tmp"));
    const std::string bytes = dir.read("prog.txt-12345-tmp.tmp");
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), kSevenEnd);
    // The same stamp again: a file of its own, the first one kept.
    std::string second;
    ASSERT_FALSE(WriteTempProgram(dir.file("prog.txt"), 12345, {0x00, 0x00}, second));
    EXPECT_EQ(second, dir.file("prog.txt-12346-tmp.tmp"));
    EXPECT_EQ(dir.read("prog.txt-12345-tmp.tmp"), bytes);
    // A user's file of that name is never written over.
    dir.write("prog.txt-500-tmp.tmp", "mine");
    ASSERT_FALSE(WriteTempProgram(dir.file("prog.txt"), 500, kSevenEnd, stored));
    EXPECT_EQ(stored, dir.file("prog.txt-501-tmp.tmp"));
    EXPECT_EQ(dir.read("prog.txt-500-tmp.tmp"), "mine");
    EXPECT_EQ(dir.read("prog.txt"), "7 END\n");
}

// Both failures report the first name tried, "-7-tmp.tmp", leave stored unwritten, and leave only
// "plain", a count of 1.
TEST(BasicFilesTest, FailedTemporaryProgramReachesTheCallerAndLeavesNothing) {
    TestTempDir dir;
    dir.write("plain", "x");
    std::string stored = "unchanged";
    // A folder that is gone, and a "folder" that is a file.
    for (const std::string& text : {dir.file("no-folder/prog.txt"), dir.file("plain/prog.txt")}) {
        const TapeFileError e = WriteTempProgram(text, 7, kSevenEnd, stored);
        EXPECT_EQ(e.code, TapeFileError::WriteFailed) << text;
        EXPECT_EQ(e.path, text + "-7-tmp.tmp");
    }
    EXPECT_EQ(stored, "unchanged");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
