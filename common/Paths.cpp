/*
 * Holds the program folder and the user's files folder as file-wide strings, and converts paths
 * between the stored form, relative to the program folder, and the absolute form. It also checks
 * UTF-8 so that paths can be shown. The conversions read AppDir as it stands at the call, so
 * SetAppDir must come first.
 */
#include "common/Paths.h"
#include <cstdint>

namespace {
std::string g_appDir;
std::string g_userFilesDir;

bool IsDrivePath(const std::string& p) {
    // For example, "C:\roms" or "c:/x" counts, but "C:" alone or "C:x" does not.
    return p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
}
}  // namespace

const std::string& AppDir() { return g_appDir; }

void SetAppDir(const std::string& dir) {
    g_appDir = dir;
    // An empty dir gives "/".
    if (g_appDir.empty() || g_appDir.back() != '/') g_appDir += '/';
}

void ClearAppDir() { g_appDir.clear(); }

// An empty user folder means none was set, so AppDir stands in.
const std::string& UserFilesDir() { return g_userFilesDir.empty() ? g_appDir : g_userFilesDir; }

void SetUserFilesDir(const std::string& dir) {
    g_userFilesDir = dir;
    if (!g_userFilesDir.empty() && g_userFilesDir.back() != '/') g_userFilesDir += '/';
}

std::string MakeRelativePath(const std::string& path) {
    // Linux file names are case-sensitive: the folder must match exactly, or the stored
    // relative path would lead into another folder when read back.
    if (!g_appDir.empty() && path.size() >= g_appDir.size() &&
        path.compare(0, g_appDir.size(), g_appDir) == 0)
        return path.substr(g_appDir.size());
    return path;
}

std::string MakeAbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    if (IsDrivePath(path)) return path;
    std::string rel = path;
    for (char& c : rel)
        if (c == '\\') c = '/';
    // For example, "roms\a.rom" with AppDir "/opt/app/" gives "/opt/app/roms/a.rom".
    return g_appDir + rel;
}

std::string StoredPathAbsolute(const std::string& text) {
    if (text.empty() || text == "...") return std::string();
    return MakeAbsolutePath(text);
}

size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    if (i >= n) return 0;
    const unsigned char c = p[i];
    if (c < 0x80) {
        code = c;
        return 1;
    }
    size_t len = 0;
    uint32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, min = 0x10000;
    if (len == 0 || i + len > n) return 0;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
    // four. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, with length 2.
    uint32_t value = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (p[i + k] & 0x3F);
    }
    // min rejects overlong forms (E0 80 80 would give 0, which is under 0x800); UTF-16 surrogates
    // and values past U+10FFFF are refused as well.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    code = value;
    return len;
}

std::string DisplayedPath(const std::string& path) {
    std::string shown;
    shown.reserve(path.size());
    size_t i = 0;
    while (i < path.size()) {
        uint32_t code = 0;
        if (const size_t len = Utf8SequenceAt(path, i, code)) {
            shown.append(path, i, len);
            i += len;
        } else {
            shown += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a valid sequence that starts right after a stray byte
            // is still kept.
            ++i;
        }
    }
    return shown;
}
