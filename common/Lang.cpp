/*
 * Keeps one language file loaded at a time in a file-wide IniFile and answers text lookups from
 * it. Every lookup gives empty text while no file is open. The file is found by searching the
 * language folders in order for name + ".ini". Lookups turn the stored backslashes into line feeds
 * and fill in the %1 and %2 markers. File problems are worded from the open file's Common section,
 * else from the system's error text.
 */
#include "common/Lang.h"

#include <sys/stat.h>

#include <memory>

#include <cerrno>
#include <cstring>

#include "common/ConfigLocation.h"
#include "common/Files.h"
#include "common/Paths.h"
#include "common/TextUtils.h"

namespace {
// Replaced whole by each open and reset by CloseLanguageFile, so the pointer LangIni hands out
// lasts only until the next of those calls.
std::unique_ptr<IniFile> g_langIni;

void ReplaceFirst(std::string& text, const char* what, const std::string& with) {
    size_t p = text.find(what);
    // Replaces exactly two characters at the match, so what must be a two-character marker such as
    // "%1"; only its first occurrence changes.
    if (p != std::string::npos) text.replace(p, 2, with);
}
}  // namespace

// For example, "text.FileProblem.Missing" gives kind "text", component "FileProblem" and property
// "Missing". "Caption" gives only a kind, and "a.b" leaves property empty.
LangKeyParts SplitLangKey(const std::string& key) {
    LangKeyParts parts;
    size_t dot1 = key.find('.');
    if (dot1 == std::string::npos) {
        parts.kind = key;
        return parts;
    }
    parts.kind = key.substr(0, dot1);
    std::string rest = key.substr(dot1 + 1);
    size_t dot2 = rest.find('.');
    if (dot2 == std::string::npos) {
        parts.component = rest;
        return parts;
    }
    parts.component = rest.substr(0, dot2);
    parts.property = rest.substr(dot2 + 1);
    return parts;
}

std::vector<std::string> LanguageFolders() {
    // Only a repeat of this first folder is dropped from the extra folders; the rest keep their
    // own order after it.
    std::vector<std::string> folders{AppDir() + "Lang/"};
    for (const std::string& f : ExtraLanguageFolders())
        if (f != folders.front()) folders.push_back(f);
    return folders;
}

std::string LangFilePath(const std::string& name) {
    const std::vector<std::string> folders = LanguageFolders();
    for (const std::string& folder : folders) {
        const std::string path = folder + name + ".ini";
        struct stat st{};
        // A directory or other non-regular entry named name.ini is passed over, and the search
        // goes on to the next folder.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    // When no folder holds the file, the path in the first folder is returned anyway, so opening
    // it yields an empty language.
    return folders.front() + name + ".ini";
}

void OpenLanguageFile(const std::string& name) { OpenLanguageFilePath(LangFilePath(name)); }

void OpenLanguageFilePath(const std::string& path) {
    auto ini = std::make_unique<IniFile>();
    ini->Load(path);  // a missing file leaves it empty
    g_langIni = std::move(ini);
}

void CloseLanguageFile() { g_langIni.reset(); }

const IniFile* LangIni() { return g_langIni.get(); }

int LangCharset() { return g_langIni ? g_langIni->ReadInteger("Common", "Charset", 0) : 0; }

std::string LangText(const std::string& section, const std::string& key) {
    if (!g_langIni) return std::string();
    std::string text = g_langIni->ReadString(section, key);
    ConvertLineBreaks(text);
    return text;
}

std::string LangTextArg(const std::string& section, const std::string& key,
                        const std::string& arg) {
    std::string text = LangText(section, key);
    ReplaceFirst(text, "%1", arg);
    return text;
}

std::string LangTextArgs(const std::string& section, const std::string& key,
                         const std::string& arg1, const std::string& arg2) {
    std::string text = LangText(section, key);
    ReplaceFirst(text, "%1", arg1);
    ReplaceFirst(text, "%2", arg2);
    return text;
}

std::string LangFileProblem(FileProblem problem, int error) {
    const char* key = nullptr;
    int fallback = error;
    switch (problem) {
        case FileProblem::None: return std::string();
        case FileProblem::Missing: key = "text.FileProblem.Missing"; fallback = ENOENT; break;
        case FileProblem::DanglingLink: key = "text.FileProblem.DanglingLink"; fallback = ENOENT; break;
        case FileProblem::LinkLoop: key = "text.FileProblem.LinkLoop"; fallback = ELOOP; break;
        case FileProblem::Folder: key = "text.FileProblem.Folder"; fallback = EISDIR; break;
        case FileProblem::NotRegular: key = "text.FileProblem.NotRegular"; fallback = EINVAL; break;
        case FileProblem::Denied: key = "text.FileProblem.Denied"; fallback = EACCES; break;
        case FileProblem::Other: break;
    }
    if (key) {
        const std::string text = LangText("Common", key);
        if (!text.empty()) return text;
    }
    // The caller's error is used only for Other, each listed problem uses its own errno, and 0
    // becomes EIO. For example, Denied with no Common text gives strerror(EACCES).
    std::string text = std::strerror(fallback != 0 ? fallback : EIO);
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}
