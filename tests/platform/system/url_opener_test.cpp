#include "platform/system/url_opener.h"

#include "support/case_names.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

using velto::platform::isWebAddress;
using velto::platform::openUrl;
using velto::test::kHangGuard;
using velto::test::TempDir;

// A stand-in xdg-open, first on PATH, that writes its argument count and first argument into a
// file beside itself.
class UrlOpenerTest : public ::testing::Test
{
protected:
    UrlOpenerTest()
    {
        // PATH may be unset. savedPath_ then stays empty, so the destructor unsets PATH again
        // instead of setting it to an empty string.
        if (const char* path = std::getenv("PATH"))
            savedPath_ = path;
        const std::string script = temp_.file("xdg-open");
        // The script writes to received.part and then renames it, so the record appears whole and
        // received() never reads it half written.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "dir=$(dirname \"$0\")\n"
                                 "{ printf '%s\\n' \"$#\"; printf '%s' \"$1\"; } > \"$dir/received.part\"\n"
                                 "mv \"$dir/received.part\" \"$dir/received\"\n";
        chmod(script.c_str(), 0755);
        // The temporary directory comes first so this script wins the lookup. When PATH was unset,
        // /usr/bin:/bin keeps the commands the script itself runs findable.
        usePath(temp_.path() + ":" + savedPath_.value_or("/usr/bin:/bin"));
    }
    ~UrlOpenerTest() override
    {
        if (savedPath_)
            setenv("PATH", savedPath_->c_str(), 1);
        else
            unsetenv("PATH");
    }

    static void usePath(const std::string& path) { setenv("PATH", path.c_str(), 1); }

    // What the stand-in received, once it has run (it runs on its own, after openUrl returns).
    std::optional<std::string> received() const
    {
        const std::string file = temp_.file("received");
        const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
        // Polls every 10 ms up to the hang guard, because the script finishes some time after
        // openUrl returns. If the file never appears, the stream fails to open and nullopt
        // results.
        while (access(file.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file);
        if (!in)
            return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        // Removing the record makes the next address in a loop wait for a fresh file instead of
        // reading the previous one.
        unlink(file.c_str());
        return text.str();
    }

    TempDir temp_;

private:
    std::optional<std::string> savedPath_;
};

TEST_F(UrlOpenerTest, PassesTheAddressAsOneUnchangedArgument)
{
    // Each address holds something a shell would split or run: spaces, double and single quotes, a
    // semicolon, $(...), backticks and a pipe. The made-by-shell file must therefore never appear.
    const char* const addresses[] = {
        "https://example.org/velto",
        "http://example.org/a b  c",
        "https://example.org/?q=\"quoted\"&r='single';rm -rf x",
        "https://example.org/$(touch made-by-shell)`id`|cat>x",
    };
    for (const char* address : addresses)
    {
        SCOPED_TRACE(address);
        ASSERT_TRUE(openUrl(address));
        // Nothing of ours is left to reap: the started process is not our child.
        errno = 0;
        // waitpid(-1, ..., WNOHANG) fails with ECHILD only when this process has no children at
        // all.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        // A count of 1 followed by the exact address proves the address arrived as a single
        // argument, byte for byte.
        EXPECT_EQ(received(), std::optional<std::string>(std::string("1\n") + address));
    }
    EXPECT_NE(access(temp_.file("made-by-shell").c_str(), F_OK), 0);
}

TEST_F(UrlOpenerTest, RefusesEverythingButWebAddresses)
{
    struct Case
    {
        const char* address;
        bool accepted;
    };
    // The accepted rows show that the scheme may be in any case but must be followed by '://' and
    // at least one character. Leading spaces, control characters such as newline and DEL, and
    // other schemes are refused.
    const Case cases[] = {
        {"http://a", true},
        {"HTTPS://Example.org/A", true},
        {"", false},
        {"http://", false},
        {"https://", false},
        {"http:/example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"--help", false},
        {" https://example.org", false},
        {"https://example.org/\nsecond line", false},
        {"https://example.org/\x7f", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(isWebAddress(c.address), c.accepted) << c.address;
        // Only refused rows call openUrl, so the closing check can require that no record exists
        // at all.
        if (!c.accepted)
        {
            EXPECT_FALSE(openUrl(c.address)) << c.address;
        }
    }
    EXPECT_NE(access(temp_.file("received").c_str(), F_OK), 0) << "a refused address started nothing";
}

TEST_F(UrlOpenerTest, FailsWhenXdgOpenCannotBeStarted)
{
    // An empty directory as the whole PATH leaves no xdg-open to find.
    TempDir empty;
    usePath(empty.path());
    EXPECT_FALSE(openUrl("https://example.org/"));
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
