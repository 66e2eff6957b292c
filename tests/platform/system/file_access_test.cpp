/*
 * Exercises the file helpers on each kind of filesystem object makeThing can build.
 * openRegularFile opens only regular files within a size bound, without blocking, and optionally
 * refuses a final link; its stream stops at the bound. openRegularFileForAppending opens only an
 * existing, singly linked regular file. replaceFileWith swaps a new file in through a temporary
 * named "<target>.velto-tmp-" plus six characters, and removeStaleTemporaries removes only old
 * regular files of that exact shape. FolderLock takes a folder through its ".lock" entry, which
 * forked processes check against each other.
 */
#include "platform/system/file_access.h"

#include "support/file_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

using platform::FinalLink;

// Reads from the current position to EOF one character at a time, so it shows where a seek left
// the stream.
std::string contentOf(std::FILE* file)
{
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    return text;
}

// lutimes sets both access and modification times to secondsAgo before now, on a link itself
// rather than its target.
void makeOld(const std::string& path, std::time_t secondsAgo)
{
    const timeval then{std::time(nullptr) - secondsAgo, 0};
    const timeval times[2] = {then, then};
    ASSERT_EQ(lutimes(path.c_str(), times), 0);
}

enum class Thing
{
    RegularFile,
    Fifo,
    Folder,
    LinkToFile,
    DanglingLink,
    HardLinkToFile,
    Missing,
    TooLarge,
    FolderWithFiles,
    ReadOnlyFile,
    Socket,
};

/// Puts a thing at dir/name; a link points at dir/"elsewhere", which holds "outside".
std::string makeThing(const TempDir& dir, Thing thing, const std::string& name = "target")
{
    const std::string path = dir.file(name);
    switch (thing)
    {
    case Thing::RegularFile:
        // The append test expects this content ahead of its own line.
        writeFile(path, "!KEY#1#\n");
        break;
    case Thing::Fifo:
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case Thing::Folder:
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
        break;
    case Thing::LinkToFile:
        writeFile(dir.file("elsewhere"), "outside");
        // The link holds the absolute path of dir/elsewhere, whose "outside" content lets tests
        // check that the target stayed untouched.
        EXPECT_EQ(symlink(dir.file("elsewhere").c_str(), path.c_str()), 0);
        break;
    case Thing::DanglingLink:
        EXPECT_EQ(symlink(dir.file("nowhere").c_str(), path.c_str()), 0);
        break;
    case Thing::HardLinkToFile:
        writeFile(dir.file("elsewhere"), "outside");
        // The hard link shares elsewhere's inode, so appending through it would change "outside".
        EXPECT_EQ(link(dir.file("elsewhere").c_str(), path.c_str()), 0);
        break;
    case Thing::Missing:
        break;
    case Thing::TooLarge:
    {
        writeFile(path, "");
        // 1025 bytes, one over the 1024 bound the tests open with.
        EXPECT_EQ(truncate(path.c_str(), 1025), 0);
        break;
    }
    case Thing::FolderWithFiles:
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
        writeFile(path + "/kept", "the user's");
        break;
    case Thing::ReadOnlyFile:
        writeFile(path, "");
        EXPECT_EQ(chmod(path.c_str(), 0400), 0);
        break;
    case Thing::Socket:
        // S_IFSOCK makes a socket node at the path without binding anything to it.
        EXPECT_EQ(mknod(path.c_str(), S_IFSOCK | 0600, 0), 0);
        break;
    }
    return path;
}

struct OpenCase
{
    const char* name;
    Thing thing;
    FinalLink link;
    bool opens;
};

// Opening never waits: a FIFO without a writer would hold a plain open forever.
TEST(FileAccess, ReadingTakesRegularFilesOfTheBoundedSizeOnly)
{
    const OpenCase kCases[] = {
        {"regular file", Thing::RegularFile, FinalLink::Follow, true},
        {"FIFO", Thing::Fifo, FinalLink::Follow, false},
        {"folder", Thing::Folder, FinalLink::Follow, false},
        {"link followed", Thing::LinkToFile, FinalLink::Follow, true},
        {"link refused", Thing::LinkToFile, FinalLink::Refuse, false},
        {"missing", Thing::Missing, FinalLink::Follow, false},
        {"larger than the bound", Thing::TooLarge, FinalLink::Follow, false},
    };
    for (const OpenCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = makeThing(dir, c.thing);
        // The bound is 1024, so a regular file passes at up to 1024 bytes, and TooLarge, at 1025,
        // fails.
        const platform::FilePtr file = platform::openRegularFile(path, 1024, c.link);
        EXPECT_EQ(file != nullptr, c.opens);
    }
    // /dev/null exists but is a device, so it is refused with the default link setting.
    EXPECT_EQ(platform::openRegularFile("/dev/null", 1024), nullptr) << "a device";
}

// The size a file reports bounds nothing: the files of /proc report 0 and some never end; a file may grow
// after the open. Reading stops at the bound all the same (the count is capped, so that a reader that goes on
// fails here instead of hanging).
TEST(FileAccess, ReadingStopsAtTheBoundWhateverTheFileReports)
{
    constexpr std::size_t kBound = 1024;
    struct Case
    {
        const char* name;
        bool grows; // a regular file that grows past the bound after the open
    };
    const Case kCases[] = {{"/proc/self/pagemap", false}, {"a growing file", true}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = c.name;
        if (c.grows)
        {
            path = dir.file("growing");
            writeFile(path, "!KEY#1#\n");
        }
        // /proc/self/pagemap reports size 0, so only the bound given here limits the read.
        const platform::FilePtr file = platform::openRegularFile(path, kBound);
        if (!file && !c.grows)
            GTEST_SKIP() << "no " << c.name << " to read here";
        ASSERT_NE(file, nullptr);
        if (c.grows)
            writeFile(path, std::string(4 * kBound, 'x'));
        std::size_t total = 0;
        char buffer[256];
        // got starts at 1 to enter the loop, and the total cap of 4096 ends a stream that never
        // reaches EOF with total above the bound instead of a hang.
        for (std::size_t got = 1; got > 0 && total <= 4 * kBound; total += got)
            got = std::fread(buffer, 1, sizeof(buffer), file.get());
        EXPECT_LE(total, kBound);
        if (c.grows)
        {
            // For the growing file, exactly 1024 bytes come: the bound, not the file's size, ends
            // the stream.
            EXPECT_EQ(total, kBound) << "the file is read up to the bound";
        }
    }
}

TEST(FileAccess, ABoundedStreamSeeksAndRereads)
{
    TempDir dir;
    // The first line "!NAME#Pad#\n" is 11 bytes, so seeking to 11 lands on the second line.
    writeFile(dir.file("info"), "!NAME#Pad#\n!TYPE#Keys#\n");
    const platform::FilePtr file = platform::openRegularFile(dir.file("info"), 1024);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(contentOf(file.get()), "!NAME#Pad#\n!TYPE#Keys#\n");
    // After the first read reached the end, the stream is rewound and then seeked to show that the
    // bounded stream supports both.
    std::rewind(file.get());
    ASSERT_EQ(std::fseek(file.get(), 11, SEEK_SET), 0);
    EXPECT_EQ(std::ftell(file.get()), 11);
    EXPECT_EQ(contentOf(file.get()), "!TYPE#Keys#\n");
}

TEST(FileAccess, AppendingNeverGoesThroughALinkNorCreatesAFile)
{
    // Every case refuses a final link: only the regular file opens, and a hard link counts as a
    // link because it reaches another name's content.
    const OpenCase kCases[] = {
        {"regular file", Thing::RegularFile, FinalLink::Refuse, true},
        {"FIFO", Thing::Fifo, FinalLink::Refuse, false},
        {"link", Thing::LinkToFile, FinalLink::Refuse, false},
        {"hard link", Thing::HardLinkToFile, FinalLink::Refuse, false},
        {"missing", Thing::Missing, FinalLink::Refuse, false},
        {"larger than the bound", Thing::TooLarge, FinalLink::Refuse, false},
    };
    for (const OpenCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = makeThing(dir, c.thing);
        {
            // The handle goes out of scope before readFile looks at the path.
            const platform::FilePtr file = platform::openRegularFileForAppending(path, 1024);
            ASSERT_EQ(file != nullptr, c.opens);
            if (file)
                std::fputs("more#\n", file.get());
        }
        if (c.thing == Thing::RegularFile)
        {
            EXPECT_EQ(readFile(path), "!KEY#1#\nmore#\n");
        }
        if (c.thing == Thing::LinkToFile || c.thing == Thing::HardLinkToFile)
        {
            EXPECT_EQ(readFile(dir.file("elsewhere")), "outside");
        }
        if (c.thing == Thing::Missing)
        {
            // A failed append leaves no file behind.
            EXPECT_NE(access(path.c_str(), F_OK), 0);
        }
    }
}

TEST(FileAccess, AReplacementReplacesALinkNotItsTarget)
{
    TempDir dir;
    const std::string path = makeThing(dir, Thing::LinkToFile);
    // The link is replaced by a regular file with the new text, while the target keeps "outside".
    ASSERT_TRUE(platform::replaceFileWith(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(readFile(dir.file("elsewhere")), "outside");
    // Opening with Refuse succeeds only because no link stands at the path any more.
    const platform::FilePtr file = platform::openRegularFile(path, 1024, FinalLink::Refuse);
    ASSERT_NE(file, nullptr) << "a regular file stands there now";
    EXPECT_EQ(contentOf(file.get()), "new");
}

TEST(FileAccess, OnlyStaleTemporariesOfReplacementsAreRemoved)
{
    TempDir dir;
    struct Entry
    {
        const char* name;
        std::time_t age;
        bool stays;
    };
    // A temporary is a target name, ".velto-tmp-", and exactly six mkstemp characters; 120 and
    // 3600 seconds old are removed, 0 seconds old is kept.
    const Entry kEntries[] = {
        {"options.velto-tmp-a1B2c3", 3600, false},
        {"preset1000.prt.velto-tmp-ZZZZZZ", 120, false},
        {"Favorite.velto-tmp-q9w8e7", 0, true},    // a replacement being written right now
        {"options.velto-tmp-a1B2c", 3600, true},   // not a temporary name: five characters
        {"options.velto-tmp-a1B2c3d", 3600, true}, // seven
        {"options.velto-tmp-a1_2c3", 3600, true},  // not a character mkstemp writes
        {".velto-tmp-a1B2c3", 3600, true},         // no target name before the mark
        {"notes.tmp-backup", 3600, true},          // the user's own files, whatever they look like
        {"options.tmp-a1B2c3", 3600, true},
        {"options", 3600, true},
        {"preset1000.prt", 3600, true},
    };
    for (const Entry& e : kEntries)
    {
        writeFile(dir.file(e.name), "x");
        makeOld(dir.file(e.name), e.age);
    }
    // A link or a folder under a temporary name is not ours to remove.
    ASSERT_EQ(symlink(dir.file("options").c_str(), dir.file("InitSettings.velto-tmp-abcdef").c_str()), 0);
    makeOld(dir.file("InitSettings.velto-tmp-abcdef"), 3600);
    ASSERT_EQ(mkdir(dir.file("Sequencer.velto-tmp-abcdef").c_str(), 0700), 0);

    platform::removeStaleTemporaries(dir.path() + "/");
    for (const Entry& e : kEntries)
        EXPECT_EQ(access(dir.file(e.name).c_str(), F_OK) == 0, e.stays) << e.name;
    EXPECT_EQ(access(dir.file("InitSettings.velto-tmp-abcdef").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.file("Sequencer.velto-tmp-abcdef").c_str(), F_OK), 0);
}

TEST(FileAccess, AReplacementsTemporaryIsRecognisablyOurs)
{
    TempDir dir;
    // While the ReplacingFile is open, the folder holds only its temporary, named in the shape
    // removeStaleTemporaries matches.
    platform::ReplacingFile out(dir.file("options"));
    ASSERT_NE(out.file(), nullptr);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("options.velto-tmp-", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), std::string("options.velto-tmp-").size() + 6) << names[0];
}

/// Whether another process finds the folder's lock busy (it only tries).
bool busyForAnotherProcess(const std::string& folder)
{
    // The child is a separate process, so it meets the lock as another holder would; _exit ends it
    // without running the parent's teardown.
    const pid_t child = fork();
    if (child == 0)
    {
        const platform::FolderLock other(folder);
        // Exit status 0 only when the child neither got the lock nor failed to see it busy.
        _exit(!other.held() && other.busy() ? 0 : 1);
    }
    int status = 0;
    // A crash or abnormal exit of the child counts as not busy.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileAccess, TheFolderLockIsHeldByOneHolderAtATime)
{
    TempDir dir;
    {
        const platform::FolderLock first(dir.path());
        ASSERT_TRUE(first.held());
        EXPECT_FALSE(first.busy());
        // Another process meets the lock: it only tries, and goes on without it.
        EXPECT_TRUE(busyForAnotherProcess(dir.path())) << "the lock was taken twice";
    }
    // Once first has gone out of scope, a new holder gets the lock.
    const platform::FolderLock again(dir.path());
    EXPECT_TRUE(again.held()) << "the lock goes with its holder";
    // A missing folder gives a lock that is neither held nor busy.
    EXPECT_FALSE(platform::FolderLock(dir.file("missing")).held());
    EXPECT_FALSE(platform::FolderLock(dir.file("missing")).busy());
}

// Whatever stands at ".lock", the lock is really held, and held by one holder only: a merge never runs
// unlocked beside another. What no one can lock gives way to a lock file; a link's target stays untouched.
TEST(FileAccess, TheFolderLockIsTakenWhateverStandsInItsPlace)
{
    struct Case
    {
        const char* name;
        Thing thing;
    };
    const Case kCases[] = {
        {"FIFO", Thing::Fifo},
        {"symbolic link", Thing::LinkToFile},
        {"empty folder", Thing::Folder},
        {"folder with files", Thing::FolderWithFiles},
        {"read-only file", Thing::ReadOnlyFile},
        {"socket", Thing::Socket},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // ".lock" exists as an odd object before any lock is taken.
        const std::string lock = makeThing(dir, c.thing, ".lock");
        {
            const platform::FolderLock first(dir.path());
            ASSERT_TRUE(first.held());
            EXPECT_TRUE(busyForAnotherProcess(dir.path())) << "a second holder got it too";
        }
        EXPECT_TRUE(platform::FolderLock(dir.path()).held());
        if (c.thing == Thing::LinkToFile)
        {
            EXPECT_EQ(readFile(dir.file("elsewhere")), "outside");
        }
        if (c.thing == Thing::FolderWithFiles)
        {
            EXPECT_EQ(readFile(lock + "/kept"), "the user's");
        }
    }
}

// Eight processes start together, round after round, on a folder whose ".lock" was just made something no
// one can lock: each that takes the lock marks the folder while it holds it, so that a second holder at the
// same time finds the mark.
TEST(FileAccess, ProcessesStartingTogetherOnAnOddLockFileNeverHoldItTwice)
{
    struct Case
    {
        const char* name;
        Thing thing;
    };
    const Case kCases[] = {{"FIFO", Thing::Fifo}, {"dangling link", Thing::DanglingLink}};
    constexpr int kProcesses = 8;
    constexpr int kRounds = 200;
    enum Report : char
    {
        Alone = 'a',
        Twice = 't',
        NotHeld = 'n',
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string mark = dir.file("holder");
        int reports[2];
        // One report pipe is shared by all children, one byte per child per round; each child also
        // gets its own start pipe.
        ASSERT_EQ(pipe(reports), 0);
        std::vector<int> starts;
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p)
        {
            int start[2];
            ASSERT_EQ(pipe(start), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
            {
                ::close(start[1]);
                ::close(reports[0]);
                char round = 0;
                while (::read(start[0], &round, 1) == 1) // one byte a round, an end of file at the end
                {
                    char report = NotHeld;
                    {
                        const platform::FolderLock lock(dir.path());
                        if (lock.held())
                        {
                            const int fd =
                                ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                            report = fd >= 0 ? Alone : Twice;
                            // The 1 ms hold widens the window in which two holders would overlap.
                            usleep(1000);
                            if (fd >= 0)
                            {
                                ::close(fd);
                                unlink(mark.c_str());
                            }
                        }
                    }
                    (void)!::write(reports[1], &report, 1);
                }
                _exit(0);
            }
            ::close(start[0]);
            starts.push_back(start[1]);
            children.push_back(child);
        }
        ::close(reports[1]);
        int twice = 0;
        int heldRounds = 0;
        for (int round = 0; round < kRounds; ++round)
        {
            // Each round remakes ".lock" as the odd object, removing whatever the last round's
            // holder left there.
            unlink(dir.file(".lock").c_str());
            makeThing(dir, c.thing, ".lock");
            for (const int start : starts)
                ASSERT_EQ(::write(start, "r", 1), 1);
            bool held = false;
            for (int p = 0; p < kProcesses; ++p)
            {
                char report = 0;
                // All eight reports are read before the next round, so ".lock" is never remade
                // while a child still holds the lock.
                ASSERT_EQ(::read(reports[0], &report, 1), 1);
                twice += report == Twice ? 1 : 0;
                // A round counts as held if any child reported Alone or Twice.
                held = held || report != NotHeld;
            }
            heldRounds += held ? 1 : 0;
        }
        // Closing the start pipes ends each child's read loop; waitpid then reaps them.
        for (const int start : starts)
            ::close(start);
        for (const pid_t child : children)
            waitpid(child, nullptr, 0);
        ::close(reports[0]);
        EXPECT_EQ(twice, 0) << "holders that found another holder's mark";
        EXPECT_EQ(heldRounds, kRounds) << "every round has a holder";
    }
}

} // namespace
} // namespace velto::test
