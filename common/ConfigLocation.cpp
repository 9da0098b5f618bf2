/*
 * Decides where Orvik.xml lives, builds the XDG and share folder paths, and keeps the list of
 * extra language folders. ChooseConfigLocation prefers the program folder, otherwise uses the
 * user's configuration folder, creating it with MakeFolders and filling it with CopyFile from the
 * shipped default. Every failure is reported as text in ConfigLocation::problem rather than by
 * stopping.
 */
#include "common/ConfigLocation.h"

#include "common/ConfigDocument.h"
#include "common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Written only by SetExtraLanguageFolders; each entry is non-empty and ends in '/'.
std::vector<std::string> g_extraLanguageFolders;

// An empty folder stays empty instead of becoming "/", which would name the root.
std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Only an absolute value counts. For example, with XDG_CONFIG_HOME unset and HOME=/home/u, the
// result is /home/u/.config/orvik/.
std::string XdgDir(const char* variable, const char* homeFallback) {
    const char* v = std::getenv(variable);
    if (v && v[0] == '/') return WithSlash(v) + "orvik/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return WithSlash(home) + homeFallback + "orvik/";
    return std::string();
}

bool IsRegularFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// mkdir -p with mode 0700 for the folders it makes.
bool MakeFolders(const std::string& dir) {
    std::string part;
    for (size_t i = 0; i < dir.size(); ++i) {
        part += dir[i];
        // Each prefix ending in '/' is created in turn, except the lone leading "/". For "/a/b/"
        // that is "/a/" and then "/a/b/". Folders that already exist are accepted.
        if (dir[i] != '/' || part.size() == 1) continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also returned for a file of that name, so the whole path is checked again to make
    // sure it is a folder.
    struct stat st{};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CopyFile(const std::string& from, const std::string& to) {
    // A regular file of a configuration's size only: never waits on a pipe, never reads
    // a device without end.
    std::string bytes;
    if (!ReadWholeFile(from, bytes, ConfigDocument::kMaxFileBytes)) return "cannot read " + from;
    // The copy is written as "<target>.new". O_NOFOLLOW refuses a symbolic link at that name, and
    // O_TRUNC overwrites anything left there.
    const std::string temp = to + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create " + temp + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write or any other error ends the loop; the short count then counts as a
        // failure below.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // errno is saved before unlink can change it.
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return "cannot write " + temp + ": " + why;
    }
    // The rename happens only after fsync, so the target appears only when it is whole.
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return "cannot create " + to + ": " + why;
    }
    return std::string();
}

}  // namespace

std::string UserFilesFolder(const ConfigLocation& where) {
    if (where.portable) return where.dir;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return WithSlash(home);
    return where.dir;
}

std::string UserConfigDir() { return XdgDir("XDG_CONFIG_HOME", ".config/"); }
std::string UserDataDir() { return XdgDir("XDG_DATA_HOME", ".local/share/"); }

std::string SharedDataDir(const std::string& programDir) {
    return WithSlash(programDir) + "../share/orvik/";
}

std::string SharedDocDir(const std::string& programDir) { return WithSlash(programDir) + "../share/doc/orvik/"; }

ConfigLocation ChooseConfigLocation(const std::string& programDir, const std::string& shippedDefault) {
    ConfigLocation where;
    const std::string beside = WithSlash(programDir) + "Orvik.xml";
    struct stat besideStat{};
    // stat follows links, so a link to a folder also counts as something other than a file.
    const bool besideThere = ::stat(beside.c_str(), &besideStat) == 0;
    // A folder, a pipe or a device under the configuration's name is neither the user's
    // configuration nor a default to copy: the start reports it as an unusable
    // configuration.
    if ((IsRegularFile(beside) && ::access(beside.c_str(), W_OK) == 0) ||
        (besideThere && !S_ISREG(besideStat.st_mode))) {
        where.dir = WithSlash(programDir);
        where.portable = true;
        return where;
    }
    where.dir = UserConfigDir();
    if (where.dir.empty()) {
        // No home folder: the program folder, which then reports its own configuration.
        where.dir = WithSlash(programDir);
        where.problem = "neither XDG_CONFIG_HOME nor HOME names a folder";
        return where;
    }
    const std::string target = where.dir + "Orvik.xml";
    struct stat st{};
    // lstat means even a dangling link counts as existing, so nothing is ever copied over it.
    if (::lstat(target.c_str(), &st) == 0) return where;  // the user's own file, whatever it holds
    if (!MakeFolders(where.dir)) {
        where.problem = "cannot create the folder " + where.dir + ": " + std::strerror(errno);
        return where;
    }
    where.problem = CopyFile(shippedDefault, target);
    where.created = where.problem.empty();
    return where;
}

void SetExtraLanguageFolders(const std::vector<std::string>& folders) {
    g_extraLanguageFolders.clear();
    for (const std::string& f : folders)
        if (!f.empty()) g_extraLanguageFolders.push_back(WithSlash(f));
}

const std::vector<std::string>& ExtraLanguageFolders() { return g_extraLanguageFolders; }
