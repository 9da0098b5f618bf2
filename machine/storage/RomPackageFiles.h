#pragma once
// The named ROM packages as the modules take them: a package's file list
// with the status of each file, and finding a package by name.
#include <string>
#include <vector>

#include "machine/storage/RomFile.h"

// Size of a ROM-module image at path (absolute); status 0 valid, 1 missing,
// unreadable or not ".rmm", 2 bad size (below 1 KB, above 32 KB, not whole KB).
int32_t CheckRomFile(const std::string& path, int32_t& status);

// Whole KB a file of size bytes takes (rounded up; any int32 size).
int RomFileKb(int32_t size);

// The file list of a package's stored paths: "-" is a 1 KB gap; running
// totals beyond 32, 64 and 256 KB give statuses 3, 4 and 5.
RomFileList RomFileListOf(const std::vector<std::string>& paths);

// The last position whose name equals wanted ignoring case; -1 when none.
int FindPackage(const std::vector<std::string>& names, const std::string& wanted);
