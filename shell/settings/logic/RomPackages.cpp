/*
 * Builds the rows of the ROM file list view, picks the tip lines for a row's status, sets the save
 * and delete buttons while a package name is typed, and stores or removes named packages in a
 * settings value. Each row's address comes from a running total of the earlier files' sizes in
 * KiB. Package lookups trim the name of blanks and then search a list of names gathered from the
 * settings with FindPackage.
 */
#include "shell/settings/logic/RomPackages.h"

#include <cstdio>

#include "common/Files.h"
#include "common/Paths.h"
#include "common/TextUtils.h"

namespace {

// Formats one long into a 32-byte buffer, so anything longer than 31 characters is cut off by
// snprintf.
std::string Format(const char* fmt, long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

}  // namespace

// Strips every byte up to and including space from both ends, control characters included; the
// unsigned char cast keeps bytes above 127 from counting as blanks. For example "\t ab \n" gives
// "ab", and an all-blank text gives an empty string.
std::string TrimBlanks(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

std::vector<RomFileRow> RomFileRows(const RomFileList& files) {
    std::vector<RomFileRow> rows;
    // The running start address in KiB; each file's size is added after its row, including a file
    // with status 1.
    int a = 0;
    for (const ROM_FILE& f : files) {
        RomFileRow r;
        r.file = f.path;
        // Clamps the status to the icons 0..3, so statuses 4 and 5 share icon 3.
        r.icon = f.status < 0 ? 0 : (f.status > 3 ? 3 : f.status);
        if (a < 256 && f.status != 1) {
            // A start of 16 KiB is 16384 bytes, which shows as "004000h".
            r.address = Format("%06lXh", long(a) * 1024);
            r.size = f.size == 0 ? "???" : Format("%ld", RomFileKb(f.size));
            // Only files starting between 9 and 31 KiB get this column. For example a=12 gives " 3
            // / 2", a=9 gives " 0 / -", and a=20 gives " - / 10".
            if (a >= 9 && a <= 31 && f.path != "-") {
                char before[8] = "-", after[8] = "-", text[24];
                if (a <= 15) std::snprintf(before, sizeof before, "%d", a - 9);
                if (a >= 10) std::snprintf(after, sizeof after, "%d", a - 10);
                std::snprintf(text, sizeof text, " %s / %s", before, after);
                r.romX = text;
            }
        }
        a += RomFileKb(f.size);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<TipLine> RomFileTip(int status) {
    switch (status) {
        case 1: return {{"err.LvRomFileList.FileNotFound", "", ""}};
        case 2: return {{"err.LvRomFileList.BadSize", "", ""}};
        case 3:
        case 4:
        case 5: {
            // The overflow lines add up: status 5 gives three lines, with the arguments 32, 64 and
            // 256.
            std::vector<TipLine> lines{{"err.LvRomFileList.Overflow", "32", "ROM"}};
            if (status >= 4) lines.push_back({"err.LvRomFileList.Overflow", "64", "CHTF RAOM"});
            if (status >= 5) lines.push_back({"err.LvRomFileList.Overflow", "256", "KUVI RAOM"});
            return lines;
        }
        default: return {};
    }
}

PackageButtons PackageButtonsFor(const std::string& typed, const std::vector<std::string>& names, bool edited,
                                 size_t listCount) {
    PackageButtons b;
    const std::string n = TrimBlanks(typed);
    // A new name or an edited list allows saving, as long as the list has files and the name is
    // not blank. Otherwise deleting is allowed only while more than one package is listed.
    if ((!n.empty() && FindPackage(names, n) < 0) || edited) {
        b.save = listCount > 0 && !n.empty();
        b.del = false;
    } else {
        b.save = false;
        b.del = names.size() > 1 && !n.empty();
    }
    return b;
}

std::string SavePackage(RomPackagesSettings& packages, const std::string& name, const RomFileList& files) {
    const std::string n = TrimBlanks(name);
    if (n.empty()) return {};
    std::vector<std::string> names, paths;
    for (const RomPackageSettings& p : packages.packages) names.push_back(p.name);
    for (const ROM_FILE& f : files) paths.push_back(f.path);
    const int at = FindPackage(names, n);
    if (at < 0) {
        packages.packages.push_back({n, RomFileListOf(paths)});
        return n;
    }
    packages.packages[size_t(at)].files = RomFileListOf(paths);
    // Returns the listed spelling rather than the typed one.
    return names[size_t(at)];
}

DeleteResult DeletePackage(MachineSettings& value, const std::string& typed) {
    const std::string n = TrimBlanks(typed);
    if (n.empty()) return DeleteResult::Blank;
    // The in-use check comes before the lookup, so a name a model uses is refused even when no
    // package of that name is listed.
    for (const ModelElementSettings& m : value.model.models)
        if (SameTextNoCase(m.romModuleName, n)) return DeleteResult::InUse;
    std::vector<std::string> names;
    for (const RomPackageSettings& p : value.romPackages.packages) names.push_back(p.name);
    const int at = FindPackage(names, n);
    if (at < 0) return DeleteResult::NotFound;
    value.romPackages.packages.erase(value.romPackages.packages.begin() + at);
    if (SameTextNoCase(value.raom.name, n)) value.raom.name.clear();
    return DeleteResult::Deleted;
}
