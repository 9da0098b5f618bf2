/*
 * Checks files for the storage pages and decides what their edits show. It tests exact sizes with
 * stat, picks the PMD-32 and RAOM image sizes by model and version, and works out the text for
 * each stored drive, file and folder path. Stored paths are made absolute before they are checked,
 * and both the empty string and kNoFile mean nothing is stored.
 */
#include "shell/settings/logic/Media.h"

#include <sys/stat.h>

#include "common/Paths.h"
#include "machine/core/ModelCapabilities.h"
#include "shell/settings/logic/SettingsValue.h"
#include "common/TextUtils.h"

namespace {


// Empty and the placeholder both mean no file.
bool IsNoFile(const std::string& p) { return p.empty() || p == kNoFile; }

}  // namespace

bool FileHasSize(const std::string& path, int64_t size) {
    struct stat st {};
    // Only a regular file counts; a folder of the right length gives false. The path is used as
    // given, not made absolute.
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return static_cast<int64_t>(st.st_size) == size;
}

int32_t Pmd32ImageSize(int model, const std::string& path) {
    if (!Capabilities(model).consulDiskImages) return kPmd32ImageSize;
    // Only the last four characters count, in any case: on a Consul model "A.DCZ" needs 368,640
    // and "a.img" needs 512,512.
    const bool dcz = path.size() >= 4 && SameTextNoCase(path.substr(path.size() - 4), ".dcz");
    return dcz ? kPmd32ImageSize : kC2717ImageSize;
}

// Any version other than 1 gets the CHTF size.
int32_t RaomImageSize(int version) { return version == 1 ? kRaomKuviSize : kRaomChtfSize; }

bool RaomImageSizeOk(int64_t size) { return size == kRaomChtfSize || size == kRaomKuviSize; }

std::string RaomSizesText(int version) { return version == 1 ? "256 kB / 256 kB" : "64 kB / 192 kB"; }

DriveView ShownDrives(const std::array<std::string, 4>& stored) {
    DriveView v;
    for (int d = 0; d < 4; ++d) {
        v.shown[d] = kNoFile;
        if (IsNoFile(stored[d])) continue;
        bool seen = false;
        // Compared with what earlier drives show, so {"a.img", "A.IMG", "", ""} shows a.img on
        // drive 0 and the placeholder on drive 1, which is marked duplicate.
        for (int e = 0; e < d; ++e)
            if (SameTextNoCase(v.shown[e], stored[d])) seen = true;
        if (seen) {
            v.duplicate[d] = true;
            continue;
        }
        // Either PMD-32 size is accepted, whatever the model.
        v.use[d] = StoredFileUse(stored[d], {kPmd32ImageSize, kC2717ImageSize});
        v.shown[d] = stored[d];
    }
    return v;
}

std::string ShownIfExists(const std::string& stored) {
    struct stat st {};
    if (IsNoFile(stored) || stat(MakeAbsolutePath(stored).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kNoFile;
    return stored;
}

std::string ShownIfFolder(const std::string& stored) {
    struct stat st {};
    if (IsNoFile(stored) || stat(MakeAbsolutePath(stored).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kNoFile;
    return stored;
}

FileUse StoredFileUse(const std::string& stored, std::initializer_list<int64_t> sizes) {
    FileUse use;
    if (IsNoFile(stored)) return use;
    const std::string path = MakeAbsolutePath(stored);
    use.problem = RegularFileProblem(path, &use.error);
    // With no sizes given, any length passes.
    if (use.problem == FileProblem::None && sizes.size() > 0) {
        use.wrongSize = true;
        // wrongSize stays set only when the file matches none of the sizes.
        for (int64_t size : sizes)
            if (FileHasSize(path, size)) use.wrongSize = false;
    }
    use.kept = use.problem != FileProblem::None || use.wrongSize;
    return use;
}
