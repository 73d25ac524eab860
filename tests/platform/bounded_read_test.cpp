// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of outside files end at their cap, also on a device that never ends.
#include "platform/bounded_read.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

TEST(BoundedRead, EndsAtTheCap)
{
    char name[] = "/tmp/farewise-bounded-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(name) << std::string(4096, 'x');

    std::string bytes;
    Status status;
    EXPECT_TRUE((status = ReadFileBounded(name, 4096, &bytes))) << status.Message();
    EXPECT_EQ(bytes.size(), 4096u);
    EXPECT_FALSE((status = ReadFileBounded(name, 4095, &bytes)));
    EXPECT_NE(status.Message().find("larger than 4095 bytes"), std::string::npos) << status.Message();
    EXPECT_TRUE(bytes.empty());
    std::remove(name);

    // A device has no size to look at first: the read itself stops.
    EXPECT_FALSE((status = ReadFileBounded("/dev/zero", size_t { 1 } << 20, &bytes)));
    EXPECT_NE(status.Message().find("holds more than 1 MB"), std::string::npos) << status.Message();
    EXPECT_FALSE((status = ReadFileBounded("/dev/zero", 100, &bytes, true)));
    EXPECT_NE(status.Message().find("not a regular file"), std::string::npos) << status.Message();
    EXPECT_FALSE((status = ReadFileBounded("/tmp", 100, &bytes)));
    EXPECT_NE(status.Message().find("is a folder"), std::string::npos) << status.Message();
    EXPECT_FALSE((status = ReadFileBounded("/nonexistent/farewise", 100, &bytes)));
    EXPECT_NE(status.Message().find("cannot read /nonexistent/farewise"), std::string::npos) << status.Message();
}
