#pragma once
// A tiny tmpfs in a private mount namespace (root only), for the tests of
// writes that fail on a full disk: the process enters the namespace once, so
// the mounts are its own (and its children's) and vanish with it.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace smallmount {

// Enters a private mount namespace once per process; false with the reason.
inline bool PrivateMounts(std::string& why) {
    static int state = 0;  // 1 entered, -1 failed
    static std::string reason;
    if (state == 0) {
        if (::geteuid() != 0) {
            reason = "not running as root";
        } else if (::unshare(CLONE_NEWNS) != 0) {
            reason = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason = std::string("making mounts private: ") + std::strerror(errno);
        }
        state = reason.empty() ? 1 : -1;
    }
    why = reason;
    return state == 1;
}

// Mounts a tmpfs of size bytes on the existing folder; false with the reason.
inline bool MountTmpfs(const std::string& folder, size_t size, std::string& why) {
    if (!PrivateMounts(why)) return false;
    const std::string options = "size=" + std::to_string(size) + ",mode=0777";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why = std::string("mounting tmpfs: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Fills the file system of folder up to its last byte with the file name in
// it; the bytes written, or -1 when the disk did not end full.
inline long long FillUp(const std::string& folder, const std::string& name = ".filler") {
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return -1;
    const std::vector<char> chunk(4096, 0x5A);
    for (size_t n = chunk.size(); n > 0; n /= 2)
        while (::write(fd, chunk.data(), n) > 0) {
        }
    const bool full = errno == ENOSPC;
    const long long size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return full ? size : -1;
}

}  // namespace smallmount
