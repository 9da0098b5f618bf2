/*
 * Checks ROM-module image files and builds a package's file list: CheckRomFile gives each path a
 * size and a status, and RomFileListOf adds running kilobyte totals whose limits override those
 * statuses.
 */
#include "machine/storage/RomPackageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Files.h"
#include "common/Paths.h"
#include "common/TextUtils.h"

namespace {


bool HasRmmExtension(const std::string& path) {
    // The dot must follow the last slash, so a.rmm/x has no extension; the comparison ignores
    // case.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return SameTextNoCase(path.substr(dot), ".rmm");
}


}  // namespace

int32_t CheckRomFile(const std::string& path, int32_t& status) {
    // The status starts at 1 and drops to 0 only once the file opens and stats.
    status = 1;
    if (!HasRmmExtension(path)) return 0;
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return 0;
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0;
    close(fd);
    if (!ok) return 0;
    status = 0;
    // Sizes beyond int32 are reported as the largest int32 with status 2.
    if (st.st_size > 0x7FFFFFFF) {
        status = 2;
        return 0x7FFFFFFF;
    }
    const int32_t size = static_cast<int32_t>(st.st_size);
    // 16384 bytes is valid; 1500 or 40960 get status 2.
    if (size < 1024 || size > 32768 || size % 1024 != 0) status = 2;
    return size;
}

RomFileList RomFileListOf(const std::vector<std::string>& paths) {
    RomFileList list;
    int totalKb = 0;
    for (const std::string& path : paths) {
        ROM_FILE f;
        f.path = path;
        if (f.path == "-") {
            f.size = 1024;
            f.status = 0;
        } else {
            f.size = CheckRomFile(MakeAbsolutePath(f.path), f.status);
        }
        // Totals include every earlier file: three 16 KB files reach 16, 32 and 48, so only the
        // third gets status 3, replacing its own status.
        totalKb += RomFileKb(f.size);
        if (totalKb > 256)
            f.status = 5;
        else if (totalKb > 64)
            f.status = 4;
        else if (totalKb > 32)
            f.status = 3;
        list.push_back(std::move(f));
    }
    return list;
}

int FindPackage(const std::vector<std::string>& names, const std::string& wanted) {
    int found = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (SameTextNoCase(names[i], wanted)) found = static_cast<int>(i);
    return found;
}

// Widening to int64 keeps the + 1023 from overflowing at the largest size; 1025 bytes gives 2.
int RomFileKb(int32_t size) { return static_cast<int>((int64_t{size} + 1023) / 1024); }
