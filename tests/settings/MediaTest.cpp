// Image sizes per model and version, and what the drive edits show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/Paths.h"
#include "machine/core/ModelIndex.h"
#include "shell/settings/logic/Media.h"

namespace {

// Models other than kModelC2717 expect 368640 whatever the name. On kModelC2717 only a name ending
// in ".dcz", in either letter case, keeps 368640, while ".p32", a bare "dcz" with no dot and
// "a.dcz.p32" all expect 512512, so the last extension decides.
TEST(ImageSizes, Pmd32PerModelAndName) {
    struct Row {
        int model;
        const char* name;
        int32_t size;
    } rows[] = {
        {kModel1, "a.p32", 368640},      {kModel3, "a.dcz", 368640},    {kModelAlfa2, "a", 368640},
        {kModelC2717, "a.dcz", 368640},  {kModelC2717, "A.DCZ", 368640}, {kModelC2717, "a.p32", 512512},
        {kModelC2717, "dcz", 512512},    {kModelC2717, "a.dcz.p32", 512512},
    };
    // Streaming the model and name labels a failing row, since one loop checks every row.
    for (const Row& r : rows) EXPECT_EQ(Pmd32ImageSize(r.model, r.name), r.size) << r.model << " " << r.name;
}

// The version 0 text names 64 kB, yet its image size is 196608 bytes (192 kB), and 65536 bytes (64
// kB) is refused by RaomImageSizeOk.
TEST(ImageSizes, Raom) {
    EXPECT_EQ(RaomImageSize(0), 196608);
    EXPECT_EQ(RaomImageSize(1), 262144);
    EXPECT_TRUE(RaomImageSizeOk(196608));
    EXPECT_TRUE(RaomImageSizeOk(262144));
    EXPECT_FALSE(RaomImageSizeOk(65536));
    EXPECT_EQ(RaomSizesText(0), "64 kB / 192 kB");
    EXPECT_EQ(RaomSizesText(1), "256 kB / 256 kB");
}

// Gives each test a temporary folder set as the application folder, so the bare names passed to
// ShownDrives, StoredFileUse and ShownIfExists are found among the files the test writes there.
class MediaDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart; tests within one process share the
        // name and rely on TearDown having removed the folder.
        dir = std::filesystem::temp_directory_path() / ("orvik-media-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        SetAppDir(dir.string());
    }
    void TearDown() override {
        ClearAppDir();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(dir, ec);
    }
    std::string File(const std::string& name, size_t size) {
        // Only the file's length matters to the checks; the temporary stream closes at the end of
        // the statement, so the file is complete before the name is returned.
        std::ofstream(dir / name, std::ios::binary) << std::string(size, '\xE5');
        return name;
    }
    std::filesystem::path dir;
};

// A missing path, a folder and an empty path all fail, even when the wanted size is 0.
TEST_F(MediaDir, FileHasSize) {
    File("x", 100);
    EXPECT_TRUE(FileHasSize((dir / "x").string(), 100));
    EXPECT_FALSE(FileHasSize((dir / "x").string(), 99));
    EXPECT_FALSE(FileHasSize((dir / "y").string(), 0));
    EXPECT_FALSE(FileHasSize(dir.string(), 0));
    EXPECT_FALSE(FileHasSize("", 0));
}

// ShownDrives compares names without regard to case: "A.P32" repeats "a.p32", so it shows "..."
// and is flagged duplicate, while "bad.p32", at 1000 bytes, is neither image size and so is shown
// but kept with wrongSize.
TEST_F(MediaDir, DrivesShowEachImageOnce) {
    File("a.p32", 368640);
    File("c.p32", 512512);
    File("bad.p32", 1000);
    DriveView v = ShownDrives({"a.p32", "A.P32", "bad.p32", "c.p32"});
    EXPECT_EQ(v.shown[0], "a.p32");
    EXPECT_EQ(v.shown[1], "...");
    EXPECT_TRUE(v.duplicate[1]);
    // A file of another size or a missing one keeps its path, shown with why.
    EXPECT_EQ(v.shown[2], "bad.p32");
    EXPECT_FALSE(v.duplicate[2]);
    EXPECT_TRUE(v.use[2].kept && v.use[2].wrongSize);
    EXPECT_EQ(v.shown[3], "c.p32");
    // A usable image is not marked kept; kept marks only a stored path held despite a problem.
    EXPECT_FALSE(v.use[0].kept || v.use[3].kept);
    // An empty slot and a stored "..." both show "..." without counting as kept, and "a.p32" in
    // slot 3 shows because no earlier slot holds it.
    v = ShownDrives({"", "gone.p32", "...", "a.p32"});
    EXPECT_EQ(v.shown[0], "...");
    EXPECT_EQ(v.shown[1], "gone.p32");
    EXPECT_FALSE(v.duplicate[1]);
    EXPECT_TRUE(v.use[1].kept);
    EXPECT_EQ(v.use[1].problem, FileProblem::Missing);
    EXPECT_FALSE(v.use[0].kept || v.use[2].kept);
    EXPECT_EQ(v.shown[3], "a.p32");
}

// An empty size list accepts any length, so "rom.bin" is fine with none but kept as wrongSize
// against the two disk sizes; a blank or "..." path is neither kept nor a problem.
TEST_F(MediaDir, StoredFileUseTellsWhyAPathIsNotUsed) {
    File("rom.bin", 4096);
    File("disk.p32", 368640);
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        const char* stored;
        std::initializer_list<int64_t> sizes;
        bool kept;
        FileProblem problem;
        bool wrongSize;
    } cases[] = {
        {"rom.bin", {}, false, FileProblem::None, false},
        {"", {}, false, FileProblem::None, false},
        {"...", {}, false, FileProblem::None, false},
        {"gone.rom", {}, true, FileProblem::Missing, false},
        {"folder", {}, true, FileProblem::Folder, false},
        {"disk.p32", {368640, 512512}, false, FileProblem::None, false},
        {"rom.bin", {368640, 512512}, true, FileProblem::None, true},
    };
    for (const Case& c : cases) {
        const FileUse use = StoredFileUse(c.stored, c.sizes);
        EXPECT_EQ(use.kept, c.kept) << c.stored;
        EXPECT_EQ(use.problem, c.problem) << c.stored;
        EXPECT_EQ(use.wrongSize, c.wrongSize) << c.stored;
    }
}

// ShownIfExists wants a file and ShownIfFolder a folder; the wrong kind, a missing name or an
// empty one shows "...".
TEST_F(MediaDir, ShownWhenPresent) {
    File("t.ptk", 10);
    std::filesystem::create_directory(dir / "sd");
    EXPECT_EQ(ShownIfExists("t.ptk"), "t.ptk");
    EXPECT_EQ(ShownIfExists("u.ptk"), "...");
    EXPECT_EQ(ShownIfExists(""), "...");
    EXPECT_EQ(ShownIfExists("sd"), "...");
    EXPECT_EQ(ShownIfFolder("sd"), "sd");
    EXPECT_EQ(ShownIfFolder("t.ptk"), "...");
}

}  // namespace
