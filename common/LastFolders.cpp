#include "common/LastFolders.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "common/Config.h"
#include "common/Paths.h"

namespace {

constexpr size_t kKinds = size_t(FileKind::Rom) + 1;
std::array<std::string, kKinds> g_noted;  // absolute; empty until noted in the run

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The folder path names: itself when it is one, else the folder it lies in.
std::string FolderOf(const std::string& path) {
    if (path.empty()) return {};
    if (IsFolder(path)) return path.back() == '/' ? path : path + "/";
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

// What the configuration keeps for the kind.
std::string StoredFile(FileKind kind) {
    switch (kind) {
        case FileKind::Tape: return ElementPath(ConfigSection("TapeBrowser"));
        case FileKind::Recording: return ElementPath(ConfigSection("ActionRecording"));
        case FileKind::Snapshot: return ElementPath(ConfigSection("Snapshot"));
        case FileKind::MemoryFile: {
            pugi::xml_node memory = ConfigSection("MemReadWrite");
            const std::string loaded = ElementPath(memory);
            return loaded.empty() ? ElementPath(FindChildElement(memory, "SaveFile")) : loaded;
        }
        case FileKind::Rom: return MonitorRomInUse();
        case FileKind::Picture:
        case FileKind::Wave: break;
    }
    return {};
}

}  // namespace

std::string LastFile(FileKind kind) {
    // A folder gone since is passed over.
    for (const std::string& file : {g_noted[size_t(kind)], StoredFile(kind)})
        if (IsFolder(FolderOf(file))) return file;
    return {};
}

std::string LastFolder(FileKind kind) { return FolderOf(LastFile(kind)); }

std::string StartFolder(FileKind kind) {
    const std::string folder = LastFolder(kind);
    return folder.empty() ? UserFilesDir() : folder;
}

void NoteFile(FileKind kind, const std::string& path) {
    if (path.empty() || path == "...") return;
    const std::string file = MakeAbsolutePath(path);
    g_noted[size_t(kind)] = file;
    if (kind == FileKind::Recording) {
        // The folder, as the open dialog of recordings starts there.
        const std::string folder = MakeRelativePath(FolderOf(file));
        WriteElementText(ConfigSectionForWrite("ActionRecording"), folder.empty() ? std::string(".") : folder);
    }
}

void ForgetNotedFiles() {
    for (std::string& noted : g_noted) noted.clear();
}

void SetKeptRomsReader(KeptRomsReader reader) { g_keptRoms = reader; }
