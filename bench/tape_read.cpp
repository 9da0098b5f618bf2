// Reads large tape files of several kinds (64 MiB each, or the MiB given as
// the first argument) and prints, for each, what the reader found, its time
// and the peak memory of a process that did nothing else.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/tape/TapeFile.h"

namespace {

// Writes size bytes in whole 1 MiB chunks. fill rewrites the same buffer for each chunk and gets
// the chunk's offset in the file, so memory stays at one chunk however large the file is. For 64
// MiB, fill runs 64 times with at = 0, 1048576, 2097152, and so on.
void WriteFile(const std::string& path, size_t size, const std::function<void(std::vector<uint8_t>&, size_t)>& fill) {
    std::ofstream out(path, std::ios::binary);
    std::vector<uint8_t> chunk(1 << 20);
    for (size_t at = 0; at < size; at += chunk.size()) {
        fill(chunk, at);
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    }
}

void Measure(const char* what, const std::string& path) {
    // Flushes before the fork so that output still buffered is not printed twice, once by the
    // parent and once by the child's copy.
    std::fflush(stdout);
    // The file is read in a forked child, so the peak resident size that wait4 reports is the
    // reader's alone. It does not include the parent's memory or the buffers used to write the
    // files.
    const pid_t child = fork();
    if (child == 0) {
        const auto t0 = std::chrono::steady_clock::now();
        const TapeReadResult r = ReadTapeFile(path);
        const TapeFileError e = TapeReadProblem(path, r);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-28s %6zu blocks, read to %10u of %10u, problem %d, %8.1f ms", what, r.blocks.size(), r.end,
                    r.size, static_cast<int>(e.code), ms);
        std::fflush(stdout);
        // _exit leaves at once without running exit handlers in the child's copy of the process;
        // the output was flushed just before.
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    // On Linux ru_maxrss is in kibibytes, so dividing by 1024 gives the figure in MiB that is
    // printed as MB.
    std::printf(", peak %6.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const size_t size = mib << 20;
    // The process id in the folder's name keeps runs that overlap from writing into the same
    // files.
    const std::string dir = std::filesystem::temp_directory_path() / ("orvik-bench-tape-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // A fixed seed makes the random file hold the same bytes on every run.
    std::mt19937 generator(85);
    WriteFile(dir + "/zeros.ptp", size, [](std::vector<uint8_t>& c, size_t) { std::fill(c.begin(), c.end(), 0); });
    WriteFile(dir + "/random.ptp", size, [&](std::vector<uint8_t>& c, size_t) {
        for (uint8_t& b : c) b = static_cast<uint8_t>(generator());
    });
    // Records of one byte: 01 00 xx, as many as fit.
    WriteFile(dir + "/one-byte-records.ptp", size, [](std::vector<uint8_t>& c, size_t at) {
        // The pattern follows the offset in the file (at + i), not the offset in the chunk, so
        // records stay in step across chunks. 1048576 % 3 is 1, so the second chunk starts with
        // 00, the second byte of a record.
        for (size_t i = 0; i < c.size(); ++i) c[i] = (at + i) % 3 == 0 ? 1 : (at + i) % 3 == 1 ? 0 : 0x42;
    });
    std::printf("%zu MiB files\n", mib);
    Measure("zero bytes", dir + "/zeros.ptp");
    Measure("random bytes", dir + "/random.ptp");
    Measure("one-byte records", dir + "/one-byte-records.ptp");
    std::filesystem::remove_all(dir);
    return 0;
}
