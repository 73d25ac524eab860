// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

// Creates a unique file with mkstemp, writes the content through a stream opened by name, and
// returns the path. The caller removes the file. EXPECT is used rather than ASSERT because the
// helper returns a value.
std::string WriteTemp(const std::string& content)
{
    char name[] = "/tmp/farewise-settings-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    // The temporary stream truncates, writes and closes at the end of this statement, before the
    // descriptor is closed.
    std::ofstream(name) << content;
    close(fd);
    return name;
}

class SettingsTest : public ::testing::Test {
protected:
    // Settings is a single shared instance, so each test resets it to keep its values from leaking
    // into the next test.
    void TearDown() override { Settings::Instance().ResetToDefaults(); }
};

} // namespace

// Every key listed has a non-empty default, and the two neutral site defaults differ.
TEST_F(SettingsTest, DefaultsCoverEveryHost)
{
    for (const char* key : { "spring.search_host", "elong.search_host", "xiamen.home_host", "home_site",
             "home_site_name", "home_site_domain", "companion_site", "neutral_site", "neutral_site_retry" })
        EXPECT_FALSE(Setting(key).empty()) << key;
    EXPECT_NE(Setting("neutral_site"), Setting("neutral_site_retry"));
}

TEST_F(SettingsTest, FileThenAssignment)
{
    // Covers a comment line, a blank line, spaces around '=' and a CRLF ending. The expected value
    // shows that the '\r' and the surrounding spaces are stripped.
    std::string path = WriteTemp("# comment\n\nspring.search_host = 127.0.0.1:9001\r\nhome_site=http://h\n");
    Status status;
    // The extra parentheses assign the Status inside the condition, so its message can be printed
    // on failure.
    ASSERT_TRUE((status = Settings::Instance().LoadFile(path))) << status.Message();
    EXPECT_EQ(Setting("spring.search_host"), "127.0.0.1:9001");
    // Only the first '=' splits key from value, so "?a=b" stays in the value.
    ASSERT_TRUE((status = Settings::Instance().SetAssignment("home_site=http://x/?a=b")));
    EXPECT_EQ(Setting("home_site"), "http://x/?a=b");
    std::remove(path.c_str());
}

TEST_F(SettingsTest, MalformedLinesNameFileAndLine)
{
    Status status;
    std::string path = WriteTemp("home_site=http://a\nno equals sign\n");
    EXPECT_FALSE((status = Settings::Instance().LoadFile(path)));
    EXPECT_NE(status.Message().find(path + ":2:"), std::string::npos) << status.Message();
    std::remove(path.c_str());

    path = WriteTemp("colour=blue\n");
    EXPECT_FALSE((status = Settings::Instance().LoadFile(path)));
    EXPECT_NE(status.Message().find(":1:"), std::string::npos) << status.Message();
    std::remove(path.c_str());

    EXPECT_FALSE((status = Settings::Instance().LoadFile("/nonexistent/farewise")));
    // An empty key is refused.
    EXPECT_FALSE((status = Settings::Instance().SetAssignment("=x")));
}

// Each key has its own value rule. Hosts need labels of 1 to 63 characters with no empty label or
// leading hyphen, and a port from 1 to 65535. IPv6 is accepted only in brackets. Site URLs need
// http or https, a host and no user part or space. history.path takes any text.
TEST_F(SettingsTest, ValuesAreCheckedByTheirKeysRule)
{
    struct Case {
        const char* key;
        std::string value;
        bool accepted;
    };
    // 63 characters is the longest label accepted; label63 + "a" is 64 and is refused.
    const std::string label63(63, 'a');
    const Case cases[] = {
        { "spring.search_host", "127.0.0.1:18901", true },
        { "spring.search_host", "flights.ch.com", true },
        { "spring.search_host", "b2c-1.example.com:65535", true },
        { "spring.search_host", "[::1]:8080", true },
        { "spring.search_host", label63 + ".example", true },
        { "spring.search_host", "127.0.0.1:99999", false },
        { "spring.search_host", "127.0.0.1:0", false },
        { "spring.search_host", "127.0.0.1:", false },
        { "spring.search_host", "127.0.0.1:8o", false },
        { "spring.search_host", "bad host", false },
        { "spring.search_host", label63 + "a.example", false },
        { "spring.search_host", "%00", false },
        { "spring.search_host", "a..b", false },
        { "spring.search_host", "-a.b", false },
        { "spring.search_host", "", false },
        { "spring.search_host", "a\tb", false },
        { "spring.search_host", "::1", false },
        { "spring.search_host", "http://x", false },
        { "xiamen.home_host", "x:1", true },
        { "home_site_name", "127.0.0.1:18900", true },
        { "home_site_domain", "127.0.0.1", true },
        { "home_site_domain", "example.com:80", false },
        { "home_site", "http://127.0.0.1:18900", true },
        { "home_site", "https://fw.example.com/base", true },
        { "neutral_site", "http://127.0.0.1:18900/neutral.html", true },
        { "companion_site", "http://h/companion/", true },
        { "home_site", "ftp://h", false },
        { "home_site", "127.0.0.1:18900", false },
        { "home_site", "http://", false },
        { "home_site", "http://h:99999/", false },
        { "home_site", "http://user@h/", false },
        { "neutral_site_retry", "http://h/a b", false },
        { "history.path", "/any where/at all", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Resetting before each case makes "before" the default, which a refused Set must leave
        // untouched.
        Settings::Instance().ResetToDefaults();
        const std::string before = Setting(c.key);
        Status status;
        EXPECT_EQ(static_cast<bool>(status = Settings::Instance().Set(c.key, c.value)), c.accepted) << status.Message();
        if (c.accepted)
            continue;
        // The message names the key and the rule; the setting is unchanged.
        EXPECT_NE(status.Message().find(c.key), std::string::npos) << status.Message();
        EXPECT_NE(status.Message().find("must be"), std::string::npos) << status.Message();
        EXPECT_EQ(Setting(c.key), before);
    }
}

// A refused line is quoted escaped and shortened, so the message stays short and holds no control
// character.
TEST_F(SettingsTest, FileErrorsQuoteAShortEscapedPart)
{
    struct Case {
        const char* name;
        std::string line;
        const char* expected; // a part of the message
    };
    const Case cases[] = {
        { "a long line without =", std::string(200000, 'x'), "(200000 bytes)" },
        { "binary bytes", "spring.search_host=\x01\x1b[31m\xff", "\\x01\\x1b[31m\\xff" },
        { "a refused value", "spring.search_host=127.0.0.1:99999", "spring.search_host must be HOST[:PORT]" },
        { "an unknown key", "colour=blue", "unknown setting 'colour'" },
        // A mark that does not start the file is part of the key, and shown.
        { "a byte-order mark inside", "\xEF\xBB\xBFspring.search_host=h", "'\\xef\\xbb\\xbfspring.search_host'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad line comes second, so ":2:" shows the lines are counted.
        const std::string path = WriteTemp("home_site=http://a\n" + c.line + "\n");
        Status status;
        EXPECT_FALSE((status = Settings::Instance().LoadFile(path)));
        EXPECT_NE(status.Message().find(path + ":2:"), std::string::npos) << status.Message();
        EXPECT_NE(status.Message().find(c.expected), std::string::npos) << status.Message();
        // Even the 200000-byte line leaves a message within path size plus 300, shown only by its
        // byte count.
        EXPECT_LT(status.Message().size(), path.size() + 300) << status.Message();
        for (char ch : status.Message())
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << status.Message();
        std::remove(path.c_str());
    }
    // A cut never splits a character.
    EXPECT_EQ(QuoteForMessage(std::string(79, 'a') + u8"北京"), "'" + std::string(79, 'a') + "'... (85 bytes)");
}

TEST_F(SettingsTest, AByteOrderMarkStartingTheFileIsSkipped)
{
    const std::string path = WriteTemp("\xEF\xBB\xBFspring.search_host=127.0.0.1:9002\nhome_site=http://b\n");
    Status status;
    ASSERT_TRUE((status = Settings::Instance().LoadFile(path))) << status.Message();
    EXPECT_EQ(Setting("spring.search_host"), "127.0.0.1:9002");
    EXPECT_EQ(Setting("home_site"), "http://b");
    std::remove(path.c_str());
}

// Folders and devices are refused before any reading. /dev/zero would never reach an end.
TEST_F(SettingsTest, OnlyARegularFileOfBoundedSizeIsRead)
{
    Status status;
    EXPECT_FALSE((status = Settings::Instance().LoadFile("/tmp")));
    EXPECT_NE(status.Message().find("is a folder"), std::string::npos) << status.Message();
    EXPECT_FALSE((status = Settings::Instance().LoadFile("/dev/zero")));
    EXPECT_NE(status.Message().find("not a regular file"), std::string::npos) << status.Message();
    // One byte over kMaxFileBytes, all '#', so only the size can cause the refusal.
    const std::string path = WriteTemp(std::string(Settings::kMaxFileBytes + 1, '#'));
    EXPECT_FALSE((status = Settings::Instance().LoadFile(path)));
    EXPECT_NE(status.Message().find("larger than 1 MB"), std::string::npos) << status.Message();
    std::remove(path.c_str());
}
