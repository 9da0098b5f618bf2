// Named pipes and devices where a user's file is expected: every reader and
// writer refuses them at once instead of waiting for the other end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "common/ConfigDocument.h"
#include "common/Files.h"
#include "common/IniFile.h"
#include "machine/pio/IifGPIO.h"
#include "machine/snapshot/Snapshot.h"
#include "machine/sound/SoundDriver.h"
#include "machine/storage/Pmd32.h"
#include "machine/storage/RaomModule.h"
#include "machine/storage/RomFile.h"
#include "machine/storage/SdCard.h"

namespace {

// Each test gets its own temporary folder holding one named pipe that nothing has open, so a plain
// open of it for reading or for writing would block, waiting for the other end.
class SpecialFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the template is first copied into a
        // writable, NUL-terminated buffer.
        std::string templ = (std::filesystem::temp_directory_path() / "orvik-pipe-XXXXXX").string();
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        dir = buf.data();
        pipe = dir + "/pipe";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps teardown from throwing; removing the pipe only unlinks it
        // and never opens it.
        std::filesystem::remove_all(dir, ec);
    }

    // Runs call and expects its answer within a second. Should it wait on the
    // pipe, the pipe is opened from here so that it returns, and the test fails.
    template <class R>
    R Promptly(const char* what, const std::function<R()>& call, const std::string& fifo) {
        // std::launch::async forces a thread of its own, so this thread stays free to time the
        // call and, if needed, to unblock it.
        auto answer = std::async(std::launch::async, call);
        if (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            ADD_FAILURE() << what << " waits on a named pipe";
            // On Linux an O_RDWR open of a FIFO does not block and supplies both a reader and a
            // writer, so a call stuck opening either end goes on. get() then waits for its answer,
            // and the descriptor is closed only after that.
            int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // both ends: releases it
            R r = answer.get();
            if (fd >= 0) ::close(fd);
            return r;
        }
        return answer.get();
    }

    std::string dir, pipe;
};

TEST_F(SpecialFiles, ReadersRefuseANamedPipe) {
    struct Case {
        const char* what;
        std::function<bool()> refused;
    };
    // Each lambda holds its own copy of the path, since it runs on the thread that Promptly
    // starts.
    const std::string p = pipe;
    const Case cases[] = {
        {"ReadFilePart (monitor ROM)", [p] {
             uint8_t buf[16];
             return ReadFilePart(p, 0, buf, sizeof buf) == -1;
         }},
        {"ReadWholeFile", [p] {
             std::string text;
             return !ReadWholeFile(p, text);
         }},
        {"OpenRegularFile", [p] { return OpenRegularFile(p, O_RDONLY) == -1 && OpenRegularFile(p, O_RDWR) == -1; }},
        {"snapshot", [p] {
             uint8_t header[snapshot::HeaderSize];
             return LoadSnapshot(p, 0, header, nullptr, nullptr, nullptr) == SnapshotReadError;
         }},
        {"configuration", [p] {
             ConfigDocument doc;
             return doc.Open(p, "1") == ConfigDocument::OpenUnreadable;
         }},
        {"language file", [p] {
             IniFile ini;
             return !ini.Load(p);
         }},
        {"images.cfg", [p] {
             ImageGeometry g;
             return ReadImagesCfgFile(p, "a.p32", g) == kPmdCfgMissing;
         }},
        {"disk image", [p] {
             IifGPIO gpio;
             Pmd32 unit(gpio);
             // Both the result code and a closed drive handle are checked, so a refusal that still
             // left the pipe open would fail.
             return unit.MountImage(0, p, 0) == kPmdNotFound && unit.Drive(0).handle < 0;
         }},
        {"RAM-disk image", [p] {
             RaomModule raom(0);
             return !raom.OpenFile(p) && !raom.HasImage();
         }},
        {"ROM package file", [p] {
             int loaded = 0;
             RomFileList files{ROM_FILE{p, 2048, 0}};
             // The loader bumps the counter passed as its context on every call; a refusal means
             // it is never called at all.
             LoadRomFileList(files, 4, RomPageLoader([](void* o, int, int, const uint8_t*) {
                                 ++*static_cast<int*>(o);
                                 return true;
                             }, &loaded));
             return loaded == 0;
         }},
    };
    for (const Case& c : cases) EXPECT_TRUE(Promptly<bool>(c.what, c.refused, pipe)) << c.what;
}

TEST_F(SpecialFiles, WritersLeaveANamedPipeAlone) {
    struct Case {
        const char* what;
        std::function<bool()> refused;
    };
    const std::string p = pipe;
    const Case cases[] = {
        {"WriteFilePart", [p] { return WriteFilePart(p, 0, "x", 1, true) == -1 && WriteFilePart(p, 0, "x", 1, false) == -1; }},
        {"ReplaceFileContents", [p] { return !ReplaceFileContents(p, std::string("data")); }},
        {"CreateMediumFile", [p] { return !CreateMediumFile(p, 1024, 0xE5); }},
        {"WAV recording", [p] {
             const int volumes[2] = {90, 90};
             SoundDriver d(SoundDriver::NoDevice, 2, volumes);
             return !d.StartWaveRecording(p);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Promptly<bool>(c.what, c.refused, pipe)) << c.what;
        // lstat looks at the entry itself, so a writer that renamed a temporary over the path
        // would show up here as a regular file.
        struct stat st;
        ASSERT_EQ(::lstat(pipe.c_str(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.what << ": the pipe was replaced";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary file
}

// A device is no file either: reading /dev/zero would never end, writing
// /dev/null would lose the data.
TEST_F(SpecialFiles, DevicesAreRefused) {
    // No Promptly here: these devices open at once, so only the check for a regular file can
    // refuse them.
    uint8_t buf[16];
    EXPECT_EQ(ReadFilePart("/dev/zero", 0, buf, sizeof buf), -1);
    std::string text;
    EXPECT_FALSE(ReadWholeFile("/dev/zero", text));
    EXPECT_EQ(WriteFilePart("/dev/null", 0, "x", 1, false), -1);
    EXPECT_FALSE(ReplaceFileContents("/dev/null", std::string("x")));
    // The refusals above only mean something if /dev/null really is a character device on this
    // host.
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace

namespace {

// What is wrong with a path as a file, told without opening what is not one
// (the pipe is never opened: the look would otherwise wait for a writer).
TEST_F(SpecialFiles, FileProblemsAreToldWithoutOpening) {
    // loop points at itself, so resolving it fails with a loop error, and dangling points at a
    // name that never exists.
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/folder"));
    ASSERT_EQ(::symlink("loop", (dir + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink("gone", (dir + "/dangling").c_str()), 0);
    {
        FILE* f = std::fopen((dir + "/file").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // A link to a regular file counts as no problem, because the checks follow the link.
    ASSERT_EQ(::symlink("file", (dir + "/link").c_str()), 0);
    // file/below is reported as Missing, even though the name before it is a regular file.
    struct Case {
        const char* name;
        FileProblem problem;
    } cases[] = {
        {"file", FileProblem::None},         {"link", FileProblem::None},
        {"missing", FileProblem::Missing},   {"file/below", FileProblem::Missing},
        {"folder", FileProblem::Folder},     {"pipe", FileProblem::NotRegular},
        {"loop", FileProblem::LinkLoop},     {"dangling", FileProblem::DanglingLink},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        // Both checks must agree case by case; Promptly guards the pipe case, where any open would
        // hang.
        EXPECT_EQ(Promptly<FileProblem>(c.name, [path] { return RegularFileProblem(path); }, pipe), c.problem)
            << c.name;
        EXPECT_EQ(Promptly<FileProblem>(c.name, [path] { return OpenFileProblem(path, O_RDONLY); }, pipe), c.problem)
            << c.name;
    }
    // An empty path reads as missing, and OpenFileProblem calls a character device not regular.
    EXPECT_EQ(RegularFileProblem(""), FileProblem::Missing);
    EXPECT_EQ(OpenFileProblem("/dev/null", O_RDONLY), FileProblem::NotRegular);
}

}  // namespace
