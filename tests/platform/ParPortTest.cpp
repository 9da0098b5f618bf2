/*
 * Checks that LPT port n maps to /dev/parport(n-1), that opening a non-positive or absent port
 * gives -1, and that a read through -1 yields 0xFF.
 */
#include <gtest/gtest.h>

#include "platform/ParPort.h"

namespace {

TEST(ParPort, DevicePathOfPortNumber) {
    char buf[32];
    EXPECT_STREQ(LptDevicePath(1, buf, sizeof buf), "/dev/parport0");
    EXPECT_STREQ(LptDevicePath(3, buf, sizeof buf), "/dev/parport2");
}

TEST(ParPort, NoPortNoAccess) {
    EXPECT_EQ(LptOpen(0), -1);
    EXPECT_EQ(LptOpen(-3), -1);
    EXPECT_EQ(LptOpen(200), -1);  // no such device
    EXPECT_EQ(ParPortRead(-1, 0x378, 0x379), 0xFF);
    ParPortWrite(-1, 0x378, 0x378, 0x12);  // ignored
    ParPortWrite(-1, 0x378, 0x37A, 0x12);
    LptClose(-1);
}

}  // namespace
