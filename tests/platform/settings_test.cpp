// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

std::string WriteTemp(const std::string& content)
{
    char name[] = "/tmp/farewise-settings-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    std::ofstream(name) << content;
    close(fd);
    return name;
}

class SettingsTest : public ::testing::Test {
protected:
    void TearDown() override { Settings::Instance().ResetToDefaults(); }
};

} // namespace

TEST_F(SettingsTest, DefaultsCoverEveryHost)
{
    for (const char* key : { "spring.search_host", "elong.search_host", "xiamen.home_host", "home_site",
             "home_site_name", "home_site_domain", "companion_site", "neutral_site", "neutral_site_retry" })
        EXPECT_FALSE(Setting(key).empty()) << key;
    EXPECT_NE(Setting("neutral_site"), Setting("neutral_site_retry"));
}

TEST_F(SettingsTest, FileThenAssignment)
{
    std::string path = WriteTemp("# comment\n\nspring.search_host = 127.0.0.1:9001\r\nhome_site=http://h\n");
    std::string error;
    ASSERT_TRUE(Settings::Instance().LoadFile(path, &error)) << error;
    EXPECT_EQ(Setting("spring.search_host"), "127.0.0.1:9001");
    ASSERT_TRUE(Settings::Instance().SetAssignment("home_site=http://x=y", &error));
    EXPECT_EQ(Setting("home_site"), "http://x=y");
    std::remove(path.c_str());
}

TEST_F(SettingsTest, MalformedLinesNameFileAndLine)
{
    std::string error;
    std::string path = WriteTemp("home_site=http://a\nno equals sign\n");
    EXPECT_FALSE(Settings::Instance().LoadFile(path, &error));
    EXPECT_NE(error.find(path + ":2:"), std::string::npos) << error;
    std::remove(path.c_str());

    path = WriteTemp("colour=blue\n");
    EXPECT_FALSE(Settings::Instance().LoadFile(path, &error));
    EXPECT_NE(error.find(":1:"), std::string::npos) << error;
    std::remove(path.c_str());

    EXPECT_FALSE(Settings::Instance().LoadFile("/nonexistent/farewise", &error));
    EXPECT_FALSE(Settings::Instance().SetAssignment("=x", &error));
}
