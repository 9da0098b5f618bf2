#include "machine/sound/SoundLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/sound/SoundDevices.h"
#include "tests/support/SanitizerLines.h"

namespace {

// Everything written to file descriptor 2 until Finish, by any thread (but
// the sanitizer runtime's own lines).
class TerminalCapture {
public:
    TerminalCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        char name[] = "/tmp/orvik-terminal-XXXXXX";
        file_ = mkstemp(name);
        path_ = name;
        dup2(file_, 2);
    }
    ~TerminalCapture() { Finish(); }
    std::vector<std::string> Finish() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            close(file_);
            saved_ = -1;
            std::ifstream in(path_);
            for (std::string line; std::getline(in, line);)
                if (!IsSanitizerLine(line)) lines_.push_back(line);
            unlink(path_.c_str());
        }
        return lines_;
    }

private:
    int saved_ = -1;
    int file_ = -1;
    std::string path_;
    std::vector<std::string> lines_;
};

// A start on a machine without a sound card (an ALSA set-up that names one
// that is not there; no JACK server runs in the tests): ALSA and JACK find
// nothing and say so through their own printers, which must stay silent.
// What the program writes itself, from any thread, still gets through.
TEST(SoundLibraryMessages, StayOutOfTheTerminalWhileTheProgramsOwnGetThrough) {
    const char* before = std::getenv("ALSA_CONFIG_PATH");
    const std::string saved = before ? before : "";
    setenv("ALSA_CONFIG_PATH", ORVIK_SOURCE_DIR "/tests/qt/alsa-no-card.conf", 1);
    SoundLibraryDone();
    std::vector<std::string> lines;
    int devices = -1;
    {
        TerminalCapture terminal;
        std::fprintf(stderr, "own line before\n");
        const bool ready = SoundLibraryReady();
        std::thread([] { std::fprintf(stderr, "own line from another thread\n"); }).join();
        devices = 0;
        for (const SoundHostApiEntry& api : SoundHostApis())
            devices += static_cast<int>(SoundDevicesOfHostApi(api.type).size());
        SoundLibraryDone();
        std::fprintf(stderr, "own line after, library %s\n", ready ? "started" : "not started");
        lines = terminal.Finish();
    }
    if (before)
        setenv("ALSA_CONFIG_PATH", saved.c_str(), 1);
    else
        unsetenv("ALSA_CONFIG_PATH");
    std::ostringstream all;
    for (const std::string& l : lines) all << l << "\n";
    ASSERT_EQ(lines.size(), 3u) << all.str();
    EXPECT_EQ(lines[0], "own line before");
    EXPECT_EQ(lines[1], "own line from another thread");
    EXPECT_EQ(lines[2], "own line after, library started");
    EXPECT_EQ(devices, 0);
}

}  // namespace
