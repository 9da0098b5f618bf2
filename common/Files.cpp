#include "common/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// Writes all of buf; bytes written before a failure, or -1 when nothing could be written.
ssize_t WriteAll(int fd, const void* buf, size_t count) {
    const char* p = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t ReadAll(int fd, void* buf, size_t count) {
    char* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// The file that a path finally names (a symbolic link is followed, so that replacing the
// file keeps the link).
std::string ResolveTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string r = real;
            std::free(real);
            return r;
        }
    }
    return path;
}

// The process id in the name of a temporary file that CreateTempIn makes for the
// file target, ".TARGET.tmpPID-N" (PID and N decimal); 0 for any other name, also
// for another file's temporary.
pid_t TemporaryFileOwner(const char* entry, const std::string& target) {
    const std::string name = entry;
    const std::string prefix = "." + target + ".tmp";
    if (target.empty() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    size_t i = prefix.size();
    long long pid = 0;
    const size_t pidStart = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - pidStart < 10)
        pid = pid * 10 + (name[i++] - '0');
    if (i == pidStart || i >= name.size() || name[i] != '-') return 0;
    const size_t countStart = ++i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    if (i == countStart || i != name.size() || pid <= 0 || pid > INT_MAX) return 0;
    return static_cast<pid_t>(pid);
}

// Removes what a writer of this program left in the folder dirFd when it was killed
// in the middle of saving target: that file's temporary files whose process no
// longer runs and that nobody holds (a writer holds its temporary file locked; the
// lock also covers a writer whose process this one cannot see). Anything else is
// left alone: other files' temporaries, and a name of that form that is not a
// regular file.
void RemoveStaleTemporaries(int dirFd, const std::string& target) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return;
    }
    while (const dirent* e = ::readdir(listing)) {
        const pid_t pid = TemporaryFileOwner(e->d_name, target);
        if (pid == 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // running (or not ours to ask)
        struct stat listed;
        if (::fstatat(dirFd, e->d_name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode)) continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

// A temporary file for name in the folder dirFd, created new and locked while it is
// written; its fd, or -1, and its name in tmpName. Stale temporary files that killed
// writers of the same name left there are removed first.
int CreateTempIn(int dirFd, const std::string& name, std::string& tmpName, int access = O_WRONLY) {
    static std::atomic<unsigned> counter{0};
    struct stat existing;
    if (::fstatat(dirFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISLNK(existing.st_mode)) {
        errno = EINVAL;  // a pipe, a device, a folder: never replaced
        return -1;
    }
    RemoveStaleTemporaries(dirFd, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmpName = "." + name + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        int fd = ::openat(dirFd, tmpName.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            (void)::flock(fd, LOCK_EX | LOCK_NB);  // released when the file is closed
            struct stat st;
            if (::fstatat(dirFd, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
                (void)::fchmod(fd, st.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// A temporary file beside target (see CreateTempIn); its fd, or -1, and its path in tmpPath.
int CreateTempBeside(const std::string& target, std::string& tmpPath, int access = O_WRONLY) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    Fd dirFd(::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) return -1;
    std::string tmpName;
    const int fd = CreateTempIn(dirFd.get(), name, tmpName, access);
    if (fd >= 0) tmpPath = dir + tmpName;
    return fd;
}

// Renames the written (and flushed) temporary file over the target; removes it on failure.
bool RenameTemp(const std::string& tmpPath, const std::string& target, bool ok) {
    if (ok && ::rename(tmpPath.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmpPath.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here still leaves a whole file.
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Makes the written temporary file the target and closes it; removes it on failure.
bool CommitTemp(int fd, const std::string& tmpPath, const std::string& target, bool ok) {
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return RenameTemp(tmpPath, target, ok);
}
}  // namespace

int OpenRegularFile(const std::string& path, int flags) {
    // Looking first keeps devices from being opened at all; opening without waiting and
    // checking the opened file closes the gap in which the name could change.
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    int fd = ::open(path.c_str(), (flags & ~O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0) {
        int fl = ::fcntl(fd, F_GETFL);
        if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

bool ReadWholeFile(const std::string& path, std::string& text, size_t maxSize) {
    text.clear();
    Fd fd(OpenRegularFile(path, O_RDONLY));
    return fd.get() >= 0 && ReadWholeDescriptor(fd.get(), text, maxSize);
}

bool ReadWholeDescriptor(int fd, std::string& text, size_t maxSize) {
    text.clear();
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (text.size() + static_cast<size_t>(n) > maxSize) return false;
        text.append(chunk, static_cast<size_t>(n));
    }
}

bool FileReplacement::Begin(const std::string& path, bool readable) {
    Abandon();
    target_ = ResolveTarget(path);
    fd_ = CreateTempBeside(target_, tmp_, readable ? O_RDWR : O_WRONLY);
    return fd_ >= 0;
}

bool FileReplacement::Commit(bool ok) {
    if (fd_ < 0) return false;
    int fd = fd_;
    fd_ = -1;
    return CommitTemp(fd, tmp_, target_, ok);
}

int FileReplacement::CommitOpen() {
    if (fd_ < 0) return -1;
    int fd = fd_;
    fd_ = -1;
    if (!RenameTemp(tmp_, target_, ::fsync(fd) == 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void FileReplacement::Abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(tmp_.c_str());
    fd_ = -1;
}

int32_t GetFileSizeByName(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (st.st_size < 0 || st.st_size > INT32_MAX) return -1;
    return static_cast<int32_t>(st.st_size);
}

int64_t GetFileSize64(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int32_t ReadFilePart(const std::string& path, int32_t offset, void* buffer, int32_t count) {
    Fd fd(OpenRegularFile(path, O_RDONLY));
    if (fd.get() < 0) return -1;
    if (count <= 0) return 0;
    if (::lseek(fd.get(), offset, SEEK_SET) < 0) return -1;
    ssize_t n = ReadAll(fd.get(), buffer, static_cast<size_t>(count));
    return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t WriteFilePart(const std::string& path, int32_t offset, const void* buffer, int32_t count,
                      bool createAlways) {
    // Never waits on a pipe or a device, and changes nothing but regular files.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return -1;
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.get() < 0) return -1;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl < 0 || ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) return -1;
    if (createAlways && ::ftruncate(fd.get(), 0) != 0) return -1;
    if (count <= 0) return 0;
    if (::lseek(fd.get(), offset, SEEK_SET) < 0) return -1;
    ssize_t n = WriteAll(fd.get(), buffer, static_cast<size_t>(count));
    return n < 0 ? -1 : static_cast<int32_t>(n);
}

bool ReplaceFileContents(const std::string& path, const void* data, size_t size) {
    std::string target = ResolveTarget(path);
    std::string tmp;
    int fd = CreateTempBeside(target, tmp);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size) == static_cast<ssize_t>(size);
    return CommitTemp(fd, tmp, target, ok);
}

namespace {

// Writes size bytes of fill in 128-byte blocks; false unless exactly size bytes are in the file.
bool WriteMediumBlocks(int fd, int64_t size, uint8_t fill) {
    unsigned char block[128];
    for (unsigned char& b : block) b = fill;
    int64_t written = 0;
    while (written < size) {
        if (WriteAll(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block)) return false;
        written += static_cast<int64_t>(sizeof block);
    }
    return written == size && ::lseek(fd, 0, SEEK_END) == size;
}

// Gives the written temporary file tmp its name in dirFd unless that name exists.
bool RenameTempNoReplace(int dirFd, const std::string& tmp, const std::string& name) {
    if (::renameat2(dirFd, tmp.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that kind of rename: a new link fails on an existing name too.
    if (::linkat(dirFd, tmp.c_str(), dirFd, name.c_str(), 0) != 0) return false;
    ::unlinkat(dirFd, tmp.c_str(), 0);
    return true;
}

}  // namespace

bool CreateMediumFile(const std::string& path, int64_t size, uint8_t fill) {
    std::string target = ResolveTarget(path);
    std::string tmp;
    int fd = CreateTempBeside(target, tmp);
    if (fd < 0) return false;
    return CommitTemp(fd, tmp, target, WriteMediumBlocks(fd, size, fill));
}

bool CreateNewMediumFileAt(int dirFd, const std::string& name, int64_t size, uint8_t fill) {
    if (dirFd < 0 || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
    std::string tmp;
    const int fd = CreateTempIn(dirFd, name, tmp);
    if (fd < 0) return false;
    bool ok = WriteMediumBlocks(fd, size, fill) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && RenameTempNoReplace(dirFd, tmp, name)) {
        ::fsync(dirFd);  // a failure here still leaves a whole file
        return true;
    }
    ::unlinkat(dirFd, tmp.c_str(), 0);
    return false;
}

FileProblem RegularFileProblem(const std::string& path, int* error) {
    int dummy = 0;
    int& err = error ? *error : dummy;
    err = 0;
    struct stat st;
    if (path.empty()) {
        err = ENOENT;
        return FileProblem::Missing;
    }
    if (::stat(path.c_str(), &st) != 0) {
        err = errno;
        struct stat link;
        switch (err) {
            case ENOENT:
                return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? FileProblem::DanglingLink
                                                                                   : FileProblem::Missing;
            case ENOTDIR: return FileProblem::Missing;
            case ELOOP: return FileProblem::LinkLoop;
            case EACCES: return FileProblem::Denied;
            default: return FileProblem::Other;
        }
    }
    if (S_ISDIR(st.st_mode)) return FileProblem::Folder;
    if (!S_ISREG(st.st_mode)) return FileProblem::NotRegular;
    return FileProblem::None;
}

FileProblem OpenFileProblem(const std::string& path, int flags, int* error) {
    int dummy = 0;
    int& err = error ? *error : dummy;
    const FileProblem problem = RegularFileProblem(path, &err);
    if (problem != FileProblem::None) return problem;
    errno = 0;
    const int fd = OpenRegularFile(path, flags);
    if (fd >= 0) {
        ::close(fd);
        return FileProblem::None;
    }
    err = errno;
    if (err == EACCES || err == EPERM || err == EROFS) return FileProblem::Denied;
    // Changed between the look and the open: look again.
    const FileProblem again = RegularFileProblem(path, &err);
    return again != FileProblem::None ? again : FileProblem::Other;
}
