// A shared file of "!KEY#value#" lines changed by stores that find the folder's lock free or held: every
// change stays, the newest change of a key wins, and what waits is read within bounds.
#include "platform/system/shared_file.h"

#include "platform/system/file_access.h"
#include "support/outside_lock.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

namespace fs = std::filesystem;
using platform::SharedFile;
using platform::SharedResult;

constexpr std::size_t kLimit = 4096;

/// Keys and values, written one "!KEY#value#" line each in key order.
class Lines final : public platform::SharedContent
{
public:
    void begin(bool) override { values.clear(); }
    void apply(std::FILE* file) override
    {
        std::string text;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
            text += static_cast<char>(c);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            const std::size_t mark = line.find('#');
            if (line.size() > 2 && line[0] == '!' && mark != std::string::npos && line.back() == '#')
                values[line.substr(1, mark - 1)] = line.substr(mark + 1, line.size() - mark - 2);
        }
    }
    bool write(std::FILE* file) override { return std::fputs(text(values).c_str(), file) != EOF; }

    static std::string text(const std::map<std::string, std::string>& values)
    {
        std::string written;
        for (const auto& [key, value] : values)
            written += "!" + key + "#" + value + "#\n";
        return written;
    }

    std::map<std::string, std::string> values;
};

SharedResult store(const SharedFile& file, const std::map<std::string, std::string>& change)
{
    Lines content;
    return file.store([&](std::FILE* out) { return std::fputs(Lines::text(change).c_str(), out) != EOF; },
                      content);
}

std::map<std::string, std::string> readBack(const SharedFile& file)
{
    Lines content;
    EXPECT_TRUE(file.read(content));
    return content.values;
}

std::vector<std::string> waitingFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".waiting-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

/// A waiting file as a process would leave it, with a stamp of the caller's choice.
std::string waitingName(unsigned long long stamp, long process = 4242)
{
    char name[80];
    std::snprintf(name, sizeof name, "shared.waiting-%016llx-%ld", stamp, process);
    return name;
}

// While another process holds the lock, each store keeps its change in a file of its own and a reader sees
// them all; the next holder merges them in order and removes them.
TEST(SharedFile, ChangesWaitWhileTheLockIsHeldAndTheNextHolderMergesThemInOrder)
{
    TempDir dir;
    const SharedFile file(dir.path(), "shared", kLimit);
    writeFile(dir.file("shared"), "!A#0#\n!B#0#\n!C#0#\n");
    {
        OutsideLockHolder other(dir.path());
        ASSERT_TRUE(other.held());
        EXPECT_EQ(store(file, {{"A", "1"}}), SharedResult::Waiting);
        EXPECT_EQ(store(file, {{"A", "2"}, {"B", "1"}}), SharedResult::Waiting);
        EXPECT_EQ(store(file, {{"A", "3"}}), SharedResult::Waiting);
        EXPECT_EQ(readFile(dir.file("shared")), "!A#0#\n!B#0#\n!C#0#\n") << "written past the lock";
        EXPECT_EQ(waitingFiles(dir.path()).size(), 3u);
        const std::map<std::string, std::string> seen{{"A", "3"}, {"B", "1"}, {"C", "0"}};
        EXPECT_EQ(readBack(file), seen) << "a reader takes what waits";
        Lines content;
        EXPECT_EQ(file.merge(content), SharedResult::Waiting);
    }
    Lines content;
    EXPECT_EQ(file.merge(content), SharedResult::Written);
    EXPECT_EQ(readFile(dir.file("shared")), "!A#3#\n!B#1#\n!C#0#\n");
    EXPECT_TRUE(waitingFiles(dir.path()).empty());
}

// Waiting changes are applied by their stamps, not by when their files appeared; a change that a merge took
// is never applied again over a newer one.
TEST(SharedFile, TheNewestChangeOfAKeyWinsAndNoneComesBack)
{
    TempDir dir;
    const SharedFile file(dir.path(), "shared", kLimit);
    writeFile(dir.file(waitingName(0x200)), "!A#newer#\n");
    writeFile(dir.file(waitingName(0x100, 77)), "!A#older#\n!B#older#\n"); // arrives last, stamped first
    Lines content;
    ASSERT_EQ(file.merge(content), SharedResult::Written);
    EXPECT_EQ(readFile(dir.file("shared")), "!A#newer#\n!B#older#\n");

    {
        OutsideLockHolder other(dir.path());
        ASSERT_TRUE(other.held());
        ASSERT_EQ(store(file, {{"B", "waited"}}), SharedResult::Waiting);
    }
    // The next store merges the change that waited, then its own over it.
    ASSERT_EQ(store(file, {{"B", "newest"}}), SharedResult::Written);
    ASSERT_EQ(file.merge(content), SharedResult::Written);
    EXPECT_EQ(readFile(dir.file("shared")), "!A#newer#\n!B#newest#\n");
    EXPECT_TRUE(waitingFiles(dir.path()).empty());
}

// More changes of one key wait than one merge takes. A reader sees the newest, whether the lock is held or
// free and however many merges have taken some; each merge takes the oldest, so the file ends with the
// newest.
TEST(SharedFile, AReaderSeesEveryWaitingChangeAndMergesTakeTheOldestFirst)
{
    TempDir dir;
    const SharedFile file(dir.path(), "shared", kLimit);
    const int count = static_cast<int>(SharedFile::kWaitingPerMerge) + 8;
    const std::map<std::string, std::string> newest{{"A", std::to_string(count)}};
    {
        OutsideLockHolder other(dir.path());
        ASSERT_TRUE(other.held());
        for (int n = 1; n <= count; ++n)
            ASSERT_EQ(store(file, {{"A", std::to_string(n)}}), SharedResult::Waiting);
        EXPECT_EQ(readBack(file), newest) << "while the lock is held";
    }
    EXPECT_EQ(readBack(file), newest) << "once the lock is free";
    Lines content;
    EXPECT_EQ(file.merge(content), SharedResult::Waiting);
    EXPECT_EQ(readFile(dir.file("shared")), "!A#" + std::to_string(SharedFile::kWaitingPerMerge) + "#\n");
    EXPECT_EQ(readBack(file), newest) << "after a merge that took the oldest";
    EXPECT_EQ(file.merge(content), SharedResult::Written);
    EXPECT_EQ(readFile(dir.file("shared")), "!A#" + std::to_string(count) + "#\n");
    EXPECT_TRUE(waitingFiles(dir.path()).empty());
}

/// Lines that count the descriptors this process holds open at each change applied, and that let other
/// instances merge once, at the first change, as they may while a reader takes the waiting files.
class WatchedLines final : public platform::SharedContent
{
public:
    WatchedLines(const SharedFile& file, int merges) : file_(file), merges_(merges) {}
    void begin(bool fileRead) override { lines_.begin(fileRead); }
    void apply(std::FILE* file) override
    {
        mostOpen = std::max(mostOpen, openDescriptors());
        for (; merges_ > 0; --merges_)
        {
            Lines other;
            file_.merge(other);
        }
        lines_.apply(file);
    }
    bool write(std::FILE*) override { return false; }
    const std::map<std::string, std::string>& values() const { return lines_.values; }

    static int openDescriptors()
    {
        return static_cast<int>(
            std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
    }

    int mostOpen = 0;

private:
    const SharedFile& file_;
    int merges_;
    Lines lines_;
};

// Many waiting changes: a reader holds a bounded number of them open at a time (so a flood of them does not
// take the descriptors the host needs), and two merges that run after it opened the first ones, removing
// some it has yet to open into the file it has read already, make it read again: it sees the change that
// only a merged file holds, and the newest of all.
TEST(SharedFile, AReaderHoldsFewFilesOpenAndReadsAgainWhenAMergeOvertakesIt)
{
    TempDir dir;
    const SharedFile file(dir.path(), "shared", kLimit);
    const int perMerge = static_cast<int>(SharedFile::kWaitingPerMerge);
    const int count = 3 * perMerge;
    for (int n = 1; n <= count; ++n)
        writeFile(dir.file(waitingName(static_cast<unsigned long long>(n))),
                  "!A#" + std::to_string(n) + "#\n" + (n == perMerge + 5 ? "!B#merged#\n" : ""));
    const std::map<std::string, std::string> every{{"A", std::to_string(count)}, {"B", "merged"}};

    WatchedLines quiet(file, 0);
    const int openBefore = WatchedLines::openDescriptors();
    EXPECT_TRUE(file.read(quiet));
    EXPECT_EQ(quiet.values(), every);
    EXPECT_LE(quiet.mostOpen, openBefore + perMerge + 1) << "the waiting files were all held open at once";

    WatchedLines overtaken(file, 2);
    EXPECT_TRUE(file.read(overtaken));
    EXPECT_EQ(readFile(dir.file("shared")), "!A#" + std::to_string(2 * perMerge) + "#\n!B#merged#\n");
    EXPECT_EQ(overtaken.values(), every);
}

/// Lines whose every read other instances overtake: at the first change a read applies, two merges take the
/// oldest waiting files, the second of them files this read has yet to open. With holdLock, the instance
/// that merged then keeps the folder's lock until the reader starts its next read.
class OvertakenLines final : public platform::SharedContent
{
public:
    OvertakenLines(const SharedFile& file, std::string folder, bool holdLock)
        : file_(file), folder_(std::move(folder)), holdLock_(holdLock)
    {
    }
    void begin(bool fileRead) override
    {
        held_.reset();
        overtaken_ = false;
        ++reads;
        lines_.begin(fileRead);
    }
    void apply(std::FILE* file) override
    {
        if (!overtaken_)
        {
            overtaken_ = true;
            for (int merges = 0; merges < 2; ++merges)
            {
                Lines other;
                file_.merge(other);
            }
            if (holdLock_)
                held_ = std::make_unique<platform::FolderLock>(folder_);
        }
        lines_.apply(file);
    }
    bool write(std::FILE*) override { return false; }
    const std::map<std::string, std::string>& values() const { return lines_.values; }

    int reads = 0;

private:
    const SharedFile& file_;
    const std::string folder_;
    const bool holdLock_;
    bool overtaken_ = false;
    std::unique_ptr<platform::FolderLock> held_;
    Lines lines_;
};

// Merges overtake a reader on every read it makes without the lock, each time folding into the file changes
// it has yet to open after it has read the file. It never returns such a picture as whole: it reads once
// more under the lock, where no merge runs, or, while another instance holds the lock, says that the read
// is incomplete; the next read, with the lock free, takes every change.
TEST(SharedFile, AReaderThatMergesKeepOvertakingReadsUnderTheLockOrSaysItIsIncomplete)
{
    const int perMerge = static_cast<int>(SharedFile::kWaitingPerMerge);
    const int count = 40 * perMerge;
    // Change n sets A and a key of its own, Kn, to n.
    std::map<std::string, std::string> every{{"A", std::to_string(count)}};
    for (int n = 1; n <= count; ++n)
        every[std::string("K").append(std::to_string(n))] = std::to_string(n);
    for (const bool lockBusy : {false, true})
    {
        SCOPED_TRACE(lockBusy ? "the lock busy after the last read" : "the lock free after the last read");
        TempDir dir;
        const SharedFile file(dir.path(), "shared", 1 << 16);
        for (int n = 1; n <= count; ++n)
            writeFile(dir.file(waitingName(static_cast<unsigned long long>(n))),
                      Lines::text({{"A", std::to_string(n)},
                                   {std::string("K").append(std::to_string(n)), std::to_string(n)}}));
        {
            OvertakenLines overtaken(file, dir.path(), lockBusy);
            const bool complete = file.read(overtaken);
            ASSERT_GT(overtaken.reads, 1);
            // Two merges a read without the lock; none under it.
            const int readsWithoutLock = lockBusy ? overtaken.reads : overtaken.reads - 1;
            EXPECT_EQ(waitingFiles(dir.path()).size(),
                      static_cast<std::size_t>(count - 2 * perMerge * readsWithoutLock));
            EXPECT_EQ(complete, !lockBusy);
            if (complete)
            {
                EXPECT_EQ(overtaken.values(), every);
            }
        }
        Lines again;
        EXPECT_TRUE(file.read(again));
        EXPECT_EQ(again.values, every) << "once the lock is free";
    }
}

// A waiting file is outside input: one larger than the file's bound is not read (and goes with the merge),
// and nothing but a regular file under such a name is opened, followed or removed.
TEST(SharedFile, WaitingChangesAreReadWithinBoundsAndOnlyFromRegularFiles)
{
    TempDir dir;
    const SharedFile file(dir.path(), "shared", kLimit);
    writeFile(dir.file(waitingName(1)), "!A#kept#\n");
    writeFile(dir.file(waitingName(2)), "!B#huge#\n" + std::string(kLimit, ' '));
    ASSERT_EQ(mkfifo(dir.file(waitingName(3)).c_str(), 0600), 0);
    writeFile(dir.file("elsewhere"), "!C#outside#\n");
    fs::create_symlink(dir.file("elsewhere"), dir.file(waitingName(4)));
    fs::create_directory(dir.file(waitingName(5)));
    Lines content;
    ASSERT_EQ(file.merge(content), SharedResult::Written);
    EXPECT_EQ(readFile(dir.file("shared")), "!A#kept#\n");
    EXPECT_FALSE(fs::exists(dir.file(waitingName(1))));
    EXPECT_FALSE(fs::exists(dir.file(waitingName(2))));
    EXPECT_TRUE(fs::is_fifo(dir.file(waitingName(3))));
    EXPECT_TRUE(fs::is_symlink(dir.file(waitingName(4))));
    EXPECT_TRUE(fs::is_directory(dir.file(waitingName(5))));
    EXPECT_EQ(readFile(dir.file("elsewhere")), "!C#outside#\n");
}

// The start-up clean-up of temporaries left by a process that died never takes a waiting change, however
// old, while the temporary of one that was never renamed goes.
TEST(SharedFile, WaitingChangesAreNoTemporaries)
{
    TempDir dir;
    const std::string waiting = dir.file(waitingName(1));
    const std::string unfinished = waiting + ".velto-tmp-Ab12Cd";
    writeFile(waiting, "!A#1#\n");
    writeFile(unfinished, "!A#2");
    const timeval hourAgo{std::time(nullptr) - 3600, 0};
    const timeval times[2] = {hourAgo, hourAgo};
    ASSERT_EQ(utimes(waiting.c_str(), times), 0);
    ASSERT_EQ(utimes(unfinished.c_str(), times), 0);
    platform::removeStaleTemporaries(dir.path());
    EXPECT_TRUE(fs::exists(waiting));
    EXPECT_FALSE(fs::exists(unfinished));
}

TEST(SharedFile, AStoreWithNowhereToWriteIsLost)
{
    TempDir dir;
    EXPECT_EQ(store(SharedFile(dir.file("missing"), "shared", kLimit), {{"A", "1"}}), SharedResult::Lost);
    EXPECT_EQ(store(SharedFile("", "shared", kLimit), {{"A", "1"}}), SharedResult::Lost);
}

} // namespace
} // namespace velto::test
