// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_io.h"
#include "platform/status.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads in binary so the bytes compare exactly with what was written.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own new folder under /tmp, removed with everything in it after the test.
class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/farewise-file-io-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so pattern holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // Every name in the folder: a failed write must leave no temporary file.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        return names;
    }
    fs::path m_dir;
};

} // namespace

// Each errno maps to one StatusCode, and the message is always the given path, ": " and the
// system's text for that errno.
TEST(Status, FromErrnoGivesTheCodeAndTheSystemsReason)
{
    struct Case {
        int error;
        StatusCode code;
    };
    const Case cases[] = {
        { ENOENT, StatusCode::NotFound },
        { ENOTDIR, StatusCode::NotFound },
        { ENOSPC, StatusCode::NoSpace },
        { EDQUOT, StatusCode::NoSpace },
        { EINVAL, StatusCode::Invalid },
        { ECONNREFUSED, StatusCode::Network },
        { ECONNRESET, StatusCode::Network },
        { EPIPE, StatusCode::Network },
        { ETIMEDOUT, StatusCode::TimedOut },
        { ECANCELED, StatusCode::Cancelled },
        { EACCES, StatusCode::Failed },
        { EISDIR, StatusCode::Failed },
    };
    for (const Case& c : cases) {
        const Status status = Status::FromErrno(c.error, "/some/file");
        EXPECT_FALSE(status) << c.error;
        EXPECT_EQ(status.Code(), c.code) << c.error;
        EXPECT_EQ(status.Message(), std::string("/some/file: ") + std::strerror(c.error));
    }
    // An errno of 0 (a call that failed without setting one) is still a failure.
    const Status unknown = Status::FromErrno(0, "x");
    // Errno 0 is reported with EIO's text.
    EXPECT_FALSE(unknown);
    EXPECT_EQ(unknown.Message(), std::string("x: ") + std::strerror(EIO));
    EXPECT_TRUE(Status::Ok());
    EXPECT_TRUE(Status::Ok().Message().empty());
}

// /dev/full fails every write with ENOSPC; the missing folder and the folder as the target check
// the other two codes. rfind(prefix, 0) == 0 is a starts-with check on the message.
TEST_F(FileIoTest, FailedWritesSayWhyAndLeaveTheTargetAsItWas)
{
    const fs::path kept = m_dir / "kept.txt";
    std::ofstream(kept) << "old";
    struct Case {
        const char* name;
        std::string path;
        StatusCode code;
    };
    const Case cases[] = {
        { "a full disk", "/dev/full", StatusCode::NoSpace },
        { "a missing folder", (m_dir / "no/such/folder/f.txt").string(), StatusCode::NotFound },
        { "a folder as the target", m_dir.string(), StatusCode::Failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status written = WriteFileAtomically(c.path, "new bytes");
        EXPECT_EQ(written.Code(), c.code) << written.Message();
        EXPECT_EQ(written.Message().rfind(c.path + ": ", 0), 0u) << written.Message();
    }
    // Only kept.txt is left, with its old text: no case left a temporary file behind.
    EXPECT_EQ(Names(), std::vector<std::string> { "kept.txt" });
    EXPECT_EQ(ReadWhole(kept), "old");

    // The same through WriteAll on a descriptor.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const Status noSpace = WriteAll(full, "x", "the device");
    ::close(full);
    EXPECT_EQ(noSpace.Code(), StatusCode::NoSpace);
    EXPECT_EQ(noSpace.Message(), std::string("the device: ") + std::strerror(ENOSPC));
    // A write on a descriptor opened read-only fails with EBADF, which maps to a plain failure.
    const int readOnly = ::open(kept.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    const Status badFd = WriteAll(readOnly, "x", kept.string());
    ::close(readOnly);
    EXPECT_EQ(badFd.Code(), StatusCode::Failed);
    // Descriptor 1 is never written, because there are no bytes to write.
    EXPECT_TRUE(WriteAll(1, "", "nothing to write")) << "an empty write never touches the descriptor";
}

TEST_F(FileIoTest, AWriteCutShortHalfWayKeepsTheOldFileAndNoTemporary)
{
    const fs::path target = m_dir / "page.html";
    std::ofstream(target) << "the last good page";
    // A file-size limit makes the write fail after its first bytes; in a child,
    // so that the limit never reaches the test runner's own files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, SIGXFSZ is ignored so that passing the 4096-byte limit makes the write fail
    // with EFBIG instead of killing the process. The exit status is 0 on success or 10 plus the
    // code, so the parent can read which StatusCode came back. _exit skips the test runner's exit
    // handlers in the child.
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 4096, 4096 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Status written = WriteFileAtomically(target.string(), std::string(1 << 20, 'x'));
        ::_exit(written ? 0 : 10 + static_cast<int>(written.Code()));
    }
    int wait = 0;
    ASSERT_EQ(::waitpid(child, &wait, 0), child);
    ASSERT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 10 + static_cast<int>(StatusCode::Failed)) << "EFBIG is a plain failure";
    EXPECT_EQ(ReadWhole(target), "the last good page");
    EXPECT_EQ(Names(), std::vector<std::string> { "page.html" });

    // Without the limit the same write replaces the file whole.
    ASSERT_TRUE(WriteFileAtomically(target.string(), std::string(1 << 20, 'x')));
    EXPECT_EQ(ReadWhole(target), std::string(1 << 20, 'x'));
    EXPECT_EQ(Names(), std::vector<std::string> { "page.html" });
}

// A replaced file keeps its mode, whatever the umask; a new file takes the
// mode asked for, less the umask.
TEST_F(FileIoTest, ReplacingKeepsTheModeAndNewFilesTakeTheirOwn)
{
    struct Case {
        const char* what;
        int existing; // -1: no file yet
        mode_t newMode;
        mode_t expected;
    };
    const Case cases[] = {
        { "a private file", 0600, 0644, 0600 },
        { "a group-readable file", 0640, 0644, 0640 },
        { "a program", 0755, 0644, 0755 },
        { "a file others may write", 0666, 0600, 0666 },
        { "a new file", -1, 0644, 0644 },
        { "a new private file", -1, 0600, 0600 },
    };
    // With umask 022 a new file asked for as 0644 or 0600 keeps those bits. A replaced 0666 file
    // staying 0666 shows that the old mode wins over the umask. The old mask is restored after the
    // loop.
    const mode_t mask = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = m_dir / "f";
        fs::remove(file);
        if (c.existing >= 0) {
            std::ofstream(file) << "old";
            ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        ASSERT_TRUE(WriteFileAtomically(file.string(), "new", false, c.newMode));
        struct stat st { };
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // 07777 keeps the permission and special bits and drops the file-type bits from st_mode.
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(ReadWhole(file), "new");
    }
    ::umask(mask);
}
