/*
 * Drives a numbered parallel port through Linux ppdev, mapping PC-style register addresses onto
 * ppdev ioctls. LptOpen returns the claimed descriptor that ParPortRead and ParPortWrite take, and
 * LptClose drops the claim before closing it.
 */
#include "platform/ParPort.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>


const char* LptDevicePath(int number, char* buffer, int size) {
    // Port 1 maps to /dev/parport0; a name longer than size is truncated by snprintf.
    std::snprintf(buffer, static_cast<size_t>(size), "/dev/parport%d", number - 1);
    return buffer;
}

int LptOpen(int number) {
    if (number < 1) return -1;
    char path[32];
    int fd = ::open(LptDevicePath(number, path, sizeof path), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    // Exclusive, like a device opened without sharing.
    (void)::ioctl(fd, PPEXCL);
    // Without the claim the register ioctls cannot be used, so the descriptor is closed and -1
    // returned.
    if (::ioctl(fd, PPCLAIM) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void LptClose(int handle) {
    if (handle < 0) return;
    (void)::ioctl(handle, PPRELEASE);
    ::close(handle);
}

uint8_t ParPortRead(int fd, uint16_t base, uint16_t port) {
    // A failed status ioctl also yields FFh.
    if (fd < 0 || port != static_cast<uint16_t>(base + 1)) return 0xFF;
    unsigned char status = 0xFF;
    if (::ioctl(fd, PPRSTATUS, &status) != 0) return 0xFF;
    return status;
}

void ParPortWrite(int fd, uint16_t base, uint16_t port, uint8_t value) {
    if (fd < 0) return;
    unsigned char v = value;
    if (port == base)
        (void)::ioctl(fd, PPWDATA, &v);
    else if (port == static_cast<uint16_t>(base + 2))
        (void)::ioctl(fd, PPWCONTROL, &v);
}
