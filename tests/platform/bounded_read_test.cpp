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

    std::string bytes, error;
    EXPECT_TRUE(ReadFileBounded(name, 4096, &bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), 4096u);
    EXPECT_FALSE(ReadFileBounded(name, 4095, &bytes, &error));
    EXPECT_NE(error.find("larger than 4095 bytes"), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
    std::remove(name);

    // A device has no size to look at first: the read itself stops.
    EXPECT_FALSE(ReadFileBounded("/dev/zero", size_t { 1 } << 20, &bytes, &error));
    EXPECT_NE(error.find("holds more than 1 MB"), std::string::npos) << error;
    EXPECT_FALSE(ReadFileBounded("/dev/zero", 100, &bytes, &error, true));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(ReadFileBounded("/tmp", 100, &bytes, &error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_FALSE(ReadFileBounded("/nonexistent/farewise", 100, &bytes, &error));
    EXPECT_NE(error.find("cannot read /nonexistent/farewise"), std::string::npos) << error;
}
