// Temporary files that a writer killed in the middle of a save left beside its
// target (".NAME.tmpPID-N") are removed at the next save of that same target, and
// only those: a running writer's, a locked one, other files' temporaries, other
// names and other kinds of file stay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/Files.h"
#include "tests/common/TestTempDir.h"

namespace {

// A process id that no process has: a child that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A child that runs until it is killed.
struct RunningChild {
    pid_t pid = ::fork();
    RunningChild() {
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~RunningChild() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

enum class Kind { File, Folder, Link, FileInSubfolder };

struct Entry {
    std::string name;
    Kind kind;
    bool stays;
};

void Make(const TestTempDir& dir, const Entry& e) {
    const std::string path = dir.file(e.name);
    switch (e.kind) {
        case Kind::File: dir.write(e.name, "half a save"); break;
        case Kind::Folder: ASSERT_TRUE(std::filesystem::create_directory(path)); break;
        case Kind::Link: ASSERT_EQ(::symlink("victim", path.c_str()), 0); break;
        case Kind::FileInSubfolder: dir.write("sub/" + e.name, "half a save"); break;
    }
}

bool Present(const TestTempDir& dir, const Entry& e) {
    struct stat st;
    const std::string path = e.kind == Kind::FileInSubfolder ? dir.file("sub/" + e.name) : dir.file(e.name);
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(StaleTemporaries, OnlyThoseOfEndedWritersOfTheSavedFileGo) {
    TestTempDir dir;
    RunningChild running;
    ASSERT_GT(running.pid, 0);
    const std::string dead = std::to_string(EndedProcess());
    const std::string alive = std::to_string(running.pid);
    const std::string self = std::to_string(::getpid());
    const std::vector<Entry> entries = {
        // What a killed writer of game.psn leaves, any count.
        {".game.psn.tmp" + dead + "-0", Kind::File, false},
        {".game.psn.tmp" + dead + "-117", Kind::File, false},
        // Other files' temporaries, though their writers have ended too.
        {".other tape.ptp.tmp" + dead + "-3", Kind::File, true},
        {".holiday-photo.jpg.tmp" + dead + "-1", Kind::File, true},
        {".a.tmp1.tmp" + dead + "-2", Kind::File, true},
        {".game.tmp" + dead + "-1", Kind::File, true},
        {".game.psn.bak.tmp" + dead + "-1", Kind::File, true},
        {".psn.tmp" + dead + "-1", Kind::File, true},
        {"..game.psn.tmp" + dead + "-1", Kind::File, true},
        {".GAME.PSN.tmp" + dead + "-1", Kind::File, true},
        {".game.psn.tmp" + dead + "-1.tmp" + dead + "-2", Kind::File, true},
        // Writers that still run: another process, this one, the first process.
        {".game.psn.tmp" + alive + "-0", Kind::File, true},
        {".game.psn.tmp" + self + "-99", Kind::File, true},
        {".game.psn.tmp1-0", Kind::File, true},
        // Not the naming of the writer.
        {"game.psn.tmp" + dead + "-0", Kind::File, true},
        {"..tmp" + dead + "-0", Kind::File, true},
        {".game.psn.tmp" + dead + "-", Kind::File, true},
        {".game.psn.tmp" + dead + "-0x", Kind::File, true},
        {".game.psn.tmp" + dead + "-0.bak", Kind::File, true},
        {".game.psn.tmp-0", Kind::File, true},
        {".game.psn.TMP" + dead + "-0", Kind::File, true},
        {".game.psn.tmp" + dead + "0", Kind::File, true},
        {".game.psn.tmp99999999999-0", Kind::File, true},
        // Not a file, or not in this folder.
        {".game.psn.tmp" + dead + "-5", Kind::Folder, true},
        {".game.psn.tmp" + dead + "-6", Kind::Link, true},
        {".game.psn.tmp" + dead + "-7", Kind::FileInSubfolder, true},
    };
    dir.write("victim", "the link's target");
    for (const Entry& e : entries) Make(dir, e);
    // A writer this process cannot see (another process id space) holds its file locked.
    const Entry locked{".game.psn.tmp" + dead + "-8", Kind::File, true};
    Make(dir, locked);
    const int held = ::open(dir.file(locked.name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(ReplaceFileContents(dir.file("game.psn"), std::string("saved")));
    EXPECT_EQ(dir.read("game.psn"), "saved");
    for (const Entry& e : entries) EXPECT_EQ(Present(dir, e), e.stays) << e.name;
    EXPECT_TRUE(Present(dir, locked));
    EXPECT_EQ(dir.read("victim"), "the link's target");
    ::close(held);
    // Unlocked, its writer gone, it goes at the next write.
    ASSERT_TRUE(ReplaceFileContents(dir.file("game.psn"), std::string("again")));
    EXPECT_FALSE(Present(dir, locked));
    for (const Entry& e : entries) EXPECT_EQ(Present(dir, e), e.stays) << e.name << " (second write)";
}

// A writer killed with SIGKILL in the middle of its save leaves its temporary file;
// the next save of that file removes it, and a save of another file, in the same
// folder or in another, does not.
TEST(StaleTemporaries, AWriterKilledMidSaveLeavesNothingAfterTheNextSaveOfItsFile) {
    TestTempDir dir;
    dir.write("a/game.psn", "old");
    dir.write("b/other.psn", "b");
    const pid_t child = ::fork();
    if (child == 0) {
        FileReplacement save;
        if (save.Begin(dir.file("a/game.psn")) && ::write(save.Fd(), "half", 4) == 4) ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string left = ".game.psn.tmp" + std::to_string(child) + "-";
    auto leftovers = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("a")))
            if (e.path().filename().string().rfind(left, 0) == 0) ++n;
        return n;
    };
    ASSERT_EQ(leftovers(), 1);
    ASSERT_TRUE(ReplaceFileContents(dir.file("b/other.psn"), std::string("elsewhere")));
    EXPECT_EQ(leftovers(), 1);
    ASSERT_TRUE(CreateMediumFile(dir.file("a/new.img"), 256, 0xE5));
    EXPECT_EQ(leftovers(), 1);
    EXPECT_EQ(dir.read("a/game.psn"), "old");
    ASSERT_TRUE(ReplaceFileContents(dir.file("a/game.psn"), std::string("saved")));
    EXPECT_EQ(leftovers(), 0);
    EXPECT_EQ(dir.read("a/game.psn"), "saved");
}

}  // namespace
