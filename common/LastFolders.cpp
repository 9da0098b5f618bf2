/*
 * Remembers, for each kind of file, the last file opened or saved, so that file dialogs can start
 * in its folder. A kind's file is taken from the first of three sources whose folder still exists:
 * what NoteFile recorded in this run, the configuration's LastFiles element, and, for some kinds,
 * an older setting of another window. NoteFile writes both the in-memory copy and the
 * configuration.
 */
#include "common/LastFolders.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "common/Config.h"
#include "common/Paths.h"

namespace {

// PokeList must stay the last FileKind, because the count of kinds is derived from it; kElements
// must list the names in the enum's order.
constexpr size_t kKinds = size_t(FileKind::PokeList) + 1;

constexpr const char* kLastFiles = "LastFiles";

constexpr const char* kElements[kKinds] = {
    "Tape",     "Recording", "Snapshot",    "MemoryFile",   "Picture",  "Wave",     "Rom",      "Listing",  "AreaList",
    "BasicText", "RawBlock", "TapeAddition", "DiskImage", "RamDiskImage", "Pmd30Image", "KzdImage", "PokeList",
};
std::array<std::string, kKinds> g_noted;  // absolute; empty until noted in the run

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The folder path names: itself when it is one, else the folder it lies in.
std::string FolderOf(const std::string& path) {
    if (path.empty()) return {};
    if (IsFolder(path)) return path.back() == '/' ? path : path + "/";
    // For example, "/home/u/tapes" that is a folder gives "/home/u/tapes/", "/home/u/tapes/a.ptp"
    // gives "/home/u/tapes/", and a bare name with no slash gives the empty text.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ElementPath(pugi::xml_node element) { return StoredPathAbsolute(ReadElementText(element)); }

KeptRomsReader g_keptRoms = nullptr;

// The first kept monitor ROM whose file is there.
std::string MonitorRomInUse() {
    if (!g_keptRoms) return {};
    for (const std::string& stored : g_keptRoms()) {
        const std::string rom = StoredPathAbsolute(stored);
        std::error_code ec;
        if (!rom.empty() && std::filesystem::is_regular_file(rom, ec)) return rom;
    }
    return {};
}

// The file the configuration's `LastFiles` keeps for the kind.
std::string KeptLastFile(FileKind kind) {
    return ElementPath(FindChildElement(ConfigSection(kLastFiles), kElements[size_t(kind)]));
}

// What a configuration without it keeps for the kind.
std::string StoredFile(FileKind kind) {
    switch (kind) {
        case FileKind::Tape: return ElementPath(ConfigSection("TapeBrowser"));
        case FileKind::Recording: return ElementPath(ConfigSection("ActionRecording"));
        case FileKind::Snapshot: return ElementPath(ConfigSection("Snapshot"));
        case FileKind::MemoryFile: {
            pugi::xml_node memory = ConfigSection("MemReadWrite");
            const std::string loaded = ElementPath(memory);
            // The section's own text is preferred; its SaveFile child is used only when that text
            // is empty.
            return loaded.empty() ? ElementPath(FindChildElement(memory, "SaveFile")) : loaded;
        }
        case FileKind::Rom: return MonitorRomInUse();
        default: break;
    }
    return {};
}

}  // namespace

// An empty candidate has an empty folder and is skipped, so a kind with nothing noted falls
// through to the configuration and then to the older setting.
std::string LastFile(FileKind kind) {
    // A folder gone since is passed over.
    for (const std::string& file : {g_noted[size_t(kind)], KeptLastFile(kind), StoredFile(kind)})
        if (IsFolder(FolderOf(file))) return file;
    return {};
}

std::string LastFolder(FileKind kind) { return FolderOf(LastFile(kind)); }

std::string StartFolder(FileKind kind) {
    const std::string folder = LastFolder(kind);
    return folder.empty() ? UserFilesDir() : folder;
}

void NoteFile(FileKind kind, const std::string& path) {
    // "..." is the stored text for no file, as StoredPathAbsolute reads it, so it is not noted
    // either.
    if (path.empty() || path == "...") return;
    const std::string file = MakeAbsolutePath(path);
    g_noted[size_t(kind)] = file;
    // The path is stored relative to the program folder when it lies inside it, and reading it
    // back puts the current AppDir in front again.
    WriteElementText(ChildForWrite(ConfigSectionForWrite(kLastFiles), kElements[size_t(kind)]), MakeRelativePath(file));
    if (kind == FileKind::Recording) {
        // The folder, as the open dialog of recordings starts there.
        const std::string folder = MakeRelativePath(FolderOf(file));
        // A folder equal to the program folder becomes the empty relative text, so "." is stored
        // to keep the element from being empty.
        WriteElementText(ConfigSectionForWrite("ActionRecording"), folder.empty() ? std::string(".") : folder);
    }
}

const char* LastFileElement(FileKind kind) { return kElements[size_t(kind)]; }

void ForgetNotedFiles() {
    for (std::string& noted : g_noted) noted.clear();
}

void SetKeptRomsReader(KeptRomsReader reader) { g_keptRoms = reader; }
