/*
 * Reads images.cfg geometry lines and resolves paths inside a card folder. ParseImagesCfg finds
 * the line for an image's extension, and JoinCardPath normalises a card-relative path as text.
 * CardFolder opens names one part at a time from a descriptor of the card's folder, following
 * links only while they stay inside the card; ListCardFolder and CreateNewImageFile build on that
 * walk. Every descriptor a walk opens is closed unless it is the result.
 */
#include "machine/storage/SdCard.h"

#include "common/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The read limit given for images.cfg.
constexpr size_t kMaxCfgSize = 1 << 20;

// Spaces, tabs, line ends, other control bytes and DEL all separate words.
bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7F; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Next word of line from pos; false when the line has none left.
bool NextWord(const std::string& line, size_t& pos, std::string& word) {
    while (pos < line.size() && IsBlankOrControl(static_cast<unsigned char>(line[pos]))) ++pos;
    if (pos >= line.size()) return false;
    size_t start = pos;
    while (pos < line.size() && !IsBlankOrControl(static_cast<unsigned char>(line[pos]))) ++pos;
    word.assign(line, start, pos - start);
    return true;
}

// A decimal number of at most a few digits; false for anything else.
bool ParseSmall(const std::string& word, int& value) {
    // At most six digits keeps the value below 1000000, clear of int overflow.
    if (word.empty() || word.size() > 6) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

constexpr int kMaxLinks = 40;  // links followed in one walk, as the system allows

// The parts of a path between "/" separators, last first (the next to walk at the back).
void PushParts(const std::string& path, std::vector<std::string>& left) {
    // "a//b/c" pushes "c", "b" and "a"; empty parts from doubled or trailing slashes are skipped.
    size_t end = path.size();
    while (end > 0) {
        size_t slash = path.rfind('/', end - 1);
        size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (end > start) left.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        end = slash;
    }
}

// The same device and inode mean the same file, whatever the path.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The open(2) flags for a file of the card: never creating, never following the last name,
// never waiting.
int FileOpenFlags(int flags) {
    // O_NONBLOCK keeps the open itself from waiting; Walk clears it again unless the caller asked
    // for it.
    return (flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_DIRECTORY)) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
}

}  // namespace

std::string ImageExtension(const std::string& path) {
    // Includes the dot: "games/x.img" gives ".img", while "v1.0/disk" gives "" because the dot
    // comes before the last separator.
    size_t slash = path.find_last_of("/\\");
    size_t start = (slash == std::string::npos) ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) return std::string();
    return path.substr(dot);
}

// Lines end at CR, LF or CRLF. A line starting with '*' is a comment; otherwise its first word is
// an extension compared without case, and a matching line must carry tracks and sectors and may
// carry heads, which default to 2. ".img 80 36" followed by a line end gives 80, 36, 2. The first
// matching line wins.
int ParseImagesCfg(const std::string& text, const std::string& imagePath, ImageGeometry& geometry) {
    const std::string ext = ImageExtension(imagePath);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const bool lastLine = end == text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;
            if (pos < text.size() && text[pos] == '\n') ++pos;
        } else if (pos < text.size()) {
            ++pos;  // '\n'
        }
        // A word that the end of the text cuts short (nothing after its last
        // character) makes the file malformed.
        auto cut = [&](size_t at) { return lastLine && at == line.size(); };

        if (!line.empty() && line[0] == '*') continue;
        size_t at = 0;
        std::string word;
        if (!NextWord(line, at, word)) continue;
        // Tested before the extension, so even an unrelated last word without a line end makes the
        // file malformed.
        if (cut(at)) return kPmdCfgMalformed;
        if (ext.empty() || !EqualNoCase(word, ext)) continue;

        int tracks = 0, sectors = 0, heads = 2;
        std::string number;
        if (!NextWord(line, at, number) || cut(at) || !ParseSmall(number, tracks)) return kPmdCfgMalformed;
        if (!NextWord(line, at, number) || cut(at) || !ParseSmall(number, sectors)) return kPmdCfgMalformed;
        // A fourth word is optional, but when present it must be a number.
        if (NextWord(line, at, number) && (cut(at) || !ParseSmall(number, heads))) return kPmdCfgMalformed;
        if (tracks < 1 || tracks > 256 || sectors < 1 || sectors > 64 || heads < 0 || heads > 3)
            return kPmdCfgMalformed;
        // 256 tracks is stored as 0, which the drives read as no track check.
        geometry.tracks = static_cast<uint8_t>(tracks & 0xFF);
        geometry.sectors = static_cast<uint8_t>(sectors);
        geometry.heads = static_cast<uint8_t>(heads);
        return kPmdOk;
    }
    // Also the result when the image path has no extension.
    return kPmdCfgNoLine;
}

namespace {

int ReadImagesCfgFrom(int fd, const std::string& imagePath, ImageGeometry& geometry) {
    std::string text;
    // A failed open arrives as a negative fd and, like a failed read, reports a missing file; the
    // descriptor is closed either way.
    const bool read = fd >= 0 && ReadWholeDescriptor(fd, text, kMaxCfgSize);
    if (fd >= 0) close(fd);
    return read ? ParseImagesCfg(text, imagePath, geometry) : kPmdCfgMissing;
}

}  // namespace

int ReadImagesCfgFile(const std::string& cfgPath, const std::string& imagePath, ImageGeometry& geometry) {
    return ReadImagesCfgFrom(OpenRegularFile(cfgPath, O_RDONLY), imagePath, geometry);
}

int ReadImagesCfgFile(const CardFolder& card, const std::string& imagePath, ImageGeometry& geometry) {
    // Opened through the card walk, so a link named images.cfg is followed only within the card.
    return ReadImagesCfgFrom(card.OpenFile("images.cfg", O_RDONLY), imagePath, geometry);
}

// Splits both strings on "/" or "\", drops empty parts and ".", and lets ".." remove the previous
// part; climbing above the card fails. Folder "a/b" with name "../c" gives "a/c", while "" with
// ".." fails.
bool JoinCardPath(const std::string& dir, const std::string& name, std::string& relative) {
    std::vector<std::string> parts;
    auto add = [&parts](const std::string& text) {
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t end = text.find_first_of("/\\", pos);
            if (end == std::string::npos) end = text.size();
            std::string part = text.substr(pos, end - pos);
            pos = end + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (parts.empty()) return false;
                parts.pop_back();
                continue;
            }
            parts.push_back(part);
        }
        return true;
    };
    if (!add(dir) || !add(name)) return false;
    relative.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) relative += '/';
        relative += parts[i];
    }
    return true;
}

CardFolder::CardFolder(const std::string& root) {
    // On any failure rootFd_ stays negative or rootNames_ stays empty, and Beneath then refuses
    // every absolute link.
    if (root.empty()) return;
    rootFd_ = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd_ < 0) return;
    // Absolute links into the card name it by its real name or by the configured one.
    struct stat opened;
    if (fstat(rootFd_, &opened) != 0) return;
    std::string names[2] = {root, std::string()};
    if (char* real = realpath(root.c_str(), nullptr)) {
        names[1] = real;
        free(real);
    }
    // Trailing slashes are trimmed, though not a lone "/", and a name is kept only if it is
    // absolute and still names the very folder opened.
    for (std::string& name : names) {
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        struct stat st;
        if (!name.empty() && name[0] == '/' && stat(name.c_str(), &st) == 0 && SameFile(st, opened))
            rootNames_.push_back(name);
    }
}

CardFolder::~CardFolder() {
    if (rootFd_ >= 0) close(rootFd_);
}

// The match must end at a part boundary: "/card" covers "/card/x" and "/card" but not "/cards".
// rest keeps its leading "/".
bool CardFolder::Beneath(const std::string& target, std::string& rest) const {
    for (const std::string& name : rootNames_) {
        if (name == "/") {
            rest = target;
            return true;
        }
        if (target.compare(0, name.size(), name) == 0 &&
            (target.size() == name.size() || target[name.size()] == '/')) {
            rest = target.substr(name.size());
            return true;
        }
    }
    return false;
}

// Resolves relative one name at a time with fstatat and openat from the card's folder, never
// handing a whole path to the system. Goal File wants a regular file, Folder a folder, and Parent
// the folder holding the last name, which is returned through last unchecked. The result is a new
// descriptor the caller closes, or -1.
int CardFolder::Walk(const std::string& relative, Goal goal, int flags, std::string* last) const {
    if (rootFd_ < 0) return -1;
    // The folders entered below the card's folder; ".." leaves the last one, and
    // never the card's folder itself.
    std::vector<int> entered;
    // Closes every folder still entered on any return; a folder result is popped out first.
    struct Closer {
        std::vector<int>& fds;
        ~Closer() {
            for (int fd : fds) close(fd);
        }
    } closer{entered};
    auto here = [&] { return entered.empty() ? rootFd_ : entered.back(); };
    auto leave = [&] {
        close(entered.back());
        entered.pop_back();
    };
    std::vector<std::string> left;
    PushParts(relative, left);
    int links = 0;
    while (!left.empty()) {
        const std::string name = std::move(left.back());
        left.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            // Leaving the card's own folder fails.
            if (entered.empty()) return -1;
            leave();
            continue;
        }
        const bool lastName = left.empty();
        // The last name is handed back without being looked at, link or not.
        if (lastName && goal == Goal::Parent) {
            *last = name;
            return fcntl(here(), F_DUPFD_CLOEXEC, 0);
        }
        struct stat st;
        if (fstatat(here(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = readlinkat(here(), name.c_str(), target, sizeof target);
            // A link x to "../y" pushes "y" and "..", so the walk goes on from the link's own
            // folder; more than 40 links fail.
            if (++links > kMaxLinks || n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return -1;
            std::string rest(target, static_cast<size_t>(n));
            // An absolute target must lie under one of the card's names; the walk then restarts at
            // the card's folder with the rest.
            if (rest[0] == '/') {
                if (!Beneath(std::string(rest), rest)) return -1;
                while (!entered.empty()) leave();
            }
            PushParts(rest, left);
            continue;
        }
        // Names before the last, and the last one for Folder, must be folders.
        if (!lastName || goal == Goal::Folder) {
            if (!S_ISDIR(st.st_mode)) return -1;
            // Made a link since it was looked at: refused rather than followed.
            const int fd = openat(here(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) return -1;
            entered.push_back(fd);
            continue;
        }
        // Looked at first, so that a device or a pipe is never opened.
        if (!S_ISREG(st.st_mode)) return -1;
        const int fd = openat(here(), name.c_str(), FileOpenFlags(flags));
        if (fd < 0) return -1;
        struct stat opened;
        const int fl = fcntl(fd, F_GETFL);
        // Checked again on the opened descriptor in case the name changed between the two calls;
        // the O_NONBLOCK added for the open is cleared unless the caller's flags had it.
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || fl < 0 ||
            ((flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // The walk ended on a folder.
    if (goal != Goal::Folder) return -1;
    if (entered.empty()) return openat(rootFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = entered.back();
    entered.pop_back();
    return fd;
}

int CardFolder::OpenFile(const std::string& relative, int flags) const {
    return Walk(relative, Goal::File, flags, nullptr);
}

int CardFolder::OpenFolder(const std::string& relative) const {
    return Walk(relative, Goal::Folder, 0, nullptr);
}

int CardFolder::OpenParent(const std::string& relative, std::string& last) const {
    return Walk(relative, Goal::Parent, 0, &last);
}

// Lists regular files and folders, the latter as "[name]", that the owner may write, that are not
// hidden and whose shown form fits 255 bytes; they are sorted, with "[..]" first below the top. A
// folder that does not open gives an empty list.
std::vector<std::string> ListCardFolder(const CardFolder& card, const std::string& relative, bool atTop) {
    std::vector<std::string> names;
    const int fd = card.OpenFolder(relative);
    if (fd < 0) return names;
    // After fdopendir the DIR owns fd, so closedir closes it.
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return names;
    }
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;  // ".", "..", hidden
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        std::string shown;
        if (S_ISREG(st.st_mode))
            shown = name;
        else if (S_ISDIR(st.st_mode))
            shown = "[" + name + "]";
        else
            continue;  // links, devices, pipes, sockets
        if (!(st.st_mode & S_IWUSR)) continue;  // read-only
        if (shown.size() > 255) continue;
        names.push_back(shown);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    if (!atTop) names.insert(names.begin(), "[..]");
    return names;
}

// Creates only a name that does not exist: any entry, even a dangling link, or a stat error other
// than ENOENT refuses. With pretend the checks still run but nothing is created.
bool CreateNewImageFile(const CardFolder& card, const std::string& relative, int64_t size, uint8_t fill,
                        bool pretend) {
    std::string last;
    const int dirFd = card.OpenParent(relative, last);
    if (dirFd < 0) return false;
    struct stat st;
    bool ok = false;
    if (last == "." || last == ".." || fstatat(dirFd, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        ok = false;  // never in place of anything, nor through a link
    else
        ok = pretend || CreateNewMediumFileAt(dirFd, last, size, fill);
    close(dirFd);
    return ok;
}
