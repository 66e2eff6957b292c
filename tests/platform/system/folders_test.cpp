/*
 * Tests three parts of the platform folder code: preparing the user's configuration folders,
 * choosing the configuration root from its sources, and finding the bundle folder of a loaded
 * module. The fixture points XDG_CONFIG_HOME and HOME into a fresh temporary folder with a 022
 * umask, and restores both afterwards, so prepareUserFolders can be checked on its returned status
 * and paths and on the modes it leaves on disk. The bundle tests pass code addresses to
 * locateBundle and compare its result with resolved real paths. rememberBundle, bundleFolder and
 * setBundleFolderOverride share process-wide state that persists across tests.
 */
#include "platform/system/folders.h"

#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

using velto::platform::BundleFolder;
using velto::platform::configFolderFrom;
using velto::platform::FolderStatus;
using velto::platform::prepareUserFolders;
using velto::test::TempDir;

// Puts an environment variable back as it was.
class SavedVariable
{
public:
    // Records the value at construction. An unset variable is kept as an empty optional, which is
    // distinct from a variable set to the empty string.
    explicit SavedVariable(const char* name) : name_(name)
    {
        if (const char* value = std::getenv(name))
            value_ = value;
    }
    ~SavedVariable()
    {
        // An empty optional means the variable was unset before, so it is removed again rather
        // than set to an empty value.
        if (value_)
            setenv(name_, value_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Copying is deleted so that two objects can never both restore the same variable.
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

// Returns the permission bits, including setuid, setgid and sticky, only for a directory. A
// missing path or a plain file gives nullopt, so comparing against 0700 also fails when a file
// stands in a folder's place.
std::optional<mode_t> folderMode(const std::string& path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return info.st_mode & 07777;
}

std::string realPath(const std::string& path)
{
    // With a null buffer, realpath allocates the result, which is released with free. A path that
    // cannot be resolved yields an empty string.
    char* real = realpath(path.c_str(), nullptr);
    std::string result = real != nullptr ? real : "";
    std::free(real);
    return result;
}

void writeFile(const std::string& path)
{
    // The temporary stream writes one byte and closes at the end of the statement, so the file
    // exists and is non-empty before the next line runs.
    std::ofstream(path) << "x";
}

// Every test runs with its own configuration and home folders under a temporary folder.
class UserFoldersTest : public ::testing::Test
{
protected:
    // Members are built before this body runs, so both SavedVariables capture the runner's values
    // before they are overwritten here. Fixing the umask at 022 keeps the runner's own mask from
    // changing the modes the tests expect.
    UserFoldersTest() : oldMask_(umask(022))
    {
        // These are only paths. The folders are not created, so each test starts with no level of
        // the tree present.
        setenv("XDG_CONFIG_HOME", config().c_str(), 1);
        setenv("HOME", home().c_str(), 1);
    }
    ~UserFoldersTest() override { umask(oldMask_); }

    std::string config() const { return temp_.file("config"); }
    std::string home() const { return temp_.file("home"); }
    // The expected application folder under the configuration root; the tests compare returned
    // paths against it.
    std::string velto() const { return config() + "/Dorn-lab/Velto"; }

    TempDir temp_;

private:
    SavedVariable xdg_{"XDG_CONFIG_HOME"};
    SavedVariable home_{"HOME"};
    mode_t oldMask_;
};

TEST_F(UserFoldersTest, MakesEveryMissingLevelPrivateToTheUser)
{
    const auto folders = prepareUserFolders();
    EXPECT_EQ(folders.status, FolderStatus::Ready);
    EXPECT_EQ(folders.user, velto() + "/User/");
    EXPECT_EQ(folders.sequencer, velto() + "/User/Sequencer/");
    // Every level that had to be made gets 0700, including the configuration root itself.
    for (const std::string& level :
         {config(), config() + "/Dorn-lab", velto(), velto() + "/User", velto() + "/User/Sequencer"})
        EXPECT_EQ(folderMode(level), std::optional<mode_t>(0700)) << level;

    // A second start finds them and reports the same paths.
    const auto again = prepareUserFolders();
    // Running on an existing tree must succeed without changing the paths it returns.
    EXPECT_EQ(again.status, FolderStatus::Ready);
    EXPECT_EQ(again.sequencer, folders.sequencer);
}

TEST_F(UserFoldersTest, KeepsExistingFoldersAsTheyAre)
{
    // Levels that already exist get 0755 and hold a file. They must keep both the mode and the
    // file, while the missing levels below them are still made 0700.
    ASSERT_EQ(mkdir(config().c_str(), 0755), 0);
    ASSERT_EQ(mkdir((config() + "/Dorn-lab").c_str(), 0755), 0);
    writeFile(config() + "/Dorn-lab/keep");
    const auto folders = prepareUserFolders();
    EXPECT_EQ(folders.status, FolderStatus::Ready);
    EXPECT_EQ(folderMode(config() + "/Dorn-lab"), std::optional<mode_t>(0755));
    EXPECT_EQ(folderMode(velto() + "/User/Sequencer"), std::optional<mode_t>(0700));
    EXPECT_EQ(access((config() + "/Dorn-lab/keep").c_str(), F_OK), 0);
}

TEST_F(UserFoldersTest, UnusableConfigValuesFallBackToTheHomeFolder)
{
    // A relative value and an empty value are both unusable, so each must fall back to HOME
    // followed by "/.config".
    const char* const unusable[] = {"relative/config", ""};
    for (const char* value : unusable)
    {
        setenv("XDG_CONFIG_HOME", value, 1);
        const auto folders = prepareUserFolders();
        EXPECT_EQ(folders.status, FolderStatus::Ready) << '"' << value << '"';
        EXPECT_EQ(folders.user, home() + "/.config/Dorn-lab/Velto/User/") << '"' << value << '"';
        EXPECT_EQ(folderMode(home() + "/.config/Dorn-lab/Velto/User/Sequencer"), std::optional<mode_t>(0700));
    }
    // A relative value must not lead to folders being made under the working folder.
    EXPECT_NE(access("relative", F_OK), 0) << "nothing is made relative to the working folder";
}

TEST_F(UserFoldersTest, AFileWhereAFolderMustBeIsAnExplicitFailure)
{
    const std::string blocked[] = {
        config(),
        config() + "/Dorn-lab",
        velto() + "/User",
        velto() + "/User/Sequencer",
    };
    for (const std::string& path : blocked)
    {
        SCOPED_TRACE(path);
        // Each case gets a new temporary folder, so a file left in place by an earlier case cannot
        // block a later one.
        TempDir fresh;
        setenv("XDG_CONFIG_HOME", fresh.file("config").c_str(), 1);
        // Moves the path from temp_ to fresh by swapping the prefix. For example, with temp_ at
        // "/t/a" and fresh at "/t/b", "/t/a/config/Dorn-lab" becomes "/t/b/config/Dorn-lab". The
        // loop below then makes "/t/b/config", stopping at each '/' found after fresh's own
        // prefix.
        const std::string inFresh = fresh.path() + path.substr(temp_.path().size());
        // Make the levels above the blocked one, then a plain file in its place.
        for (std::size_t end = inFresh.find('/', fresh.path().size() + 1); end != std::string::npos;
             end = inFresh.find('/', end + 1))
            mkdir(inFresh.substr(0, end).c_str(), 0700);
        writeFile(inFresh);

        const auto folders = prepareUserFolders();
        // A file at any level gives NotAFolder, and failedPath names that exact level.
        EXPECT_EQ(folders.status, FolderStatus::NotAFolder);
        EXPECT_EQ(folders.failedPath, inFresh);
        // The paths are still given, as the library expects them whatever happened on disk.
        EXPECT_EQ(folders.user, fresh.file("config") + "/Dorn-lab/Velto/User/");
    }
}

TEST_F(UserFoldersTest, AParentThatRefusesNewFoldersIsAnExplicitFailure)
{
    // Root can create entries in a folder without write permission, so this case cannot fail for
    // root.
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores folder modes";
    // Mode 0500 lets the folder be entered but not written, so making "Dorn-lab" inside it fails.
    ASSERT_EQ(mkdir(config().c_str(), 0500), 0);
    const auto folders = prepareUserFolders();
    EXPECT_EQ(folders.status, FolderStatus::CannotCreate);
    EXPECT_EQ(folders.failedPath, config() + "/Dorn-lab");
    // Gives write permission back so the temporary folder's contents can be removed after the
    // test.
    chmod(config().c_str(), 0700);
}

// The account-home source is passed as a plain function, which cannot capture, so each table row
// hands its value over through this global.
std::string gAccountHome;
std::string accountHome()
{
    return gAccountHome;
}

TEST(ConfigFolder, TakesTheFirstUsableSource)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        const char* account;
        const char* expected;
    };
    // The columns are XDG, HOME, account home and expected result. An absolute XDG value wins,
    // with trailing slashes trimmed except for "/". A relative, empty or unset XDG falls to HOME
    // plus "/.config". A relative or missing HOME falls to the account home. If no source is
    // absolute the result is empty, as in the rows with "account" or "".
    const Case cases[] = {
        {"/x/config", "/home/u", "/account", "/x/config"},
        {"/x/config//", "/home/u", "/account", "/x/config"},
        {"/", "/home/u", "/account", "/"},
        {"x/config", "/home/u", "/account", "/home/u/.config"},
        {"", "/home/u/", "/account", "/home/u/.config"},
        {nullptr, "/home/u", "/account", "/home/u/.config"},
        {nullptr, "home/u", "/account", "/account/.config"},
        {"", "", "/account/", "/account/.config"},
        {nullptr, nullptr, "/account", "/account/.config"},
        {nullptr, nullptr, "account", ""},
        {nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // Set before each call, because configFolderFrom reads it through accountHome.
        gAccountHome = c.account;
        EXPECT_EQ(configFolderFrom(c.xdg, c.home, accountHome), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " | " << (c.home ? c.home : "(unset)") << " | " << c.account;
    }
}

// A function of this test program, to ask where the program was loaded from.
int localFunction()
{
    return 0;
}

TEST(Bundle, FindsTheFolderOfTheModuleHoldingAnAddress)
{
    // The address of a function in this test program, so the module it finds must be the program
    // itself.
    const auto bundle = velto::platform::locateBundle(reinterpret_cast<const void*>(&localFunction));
    ASSERT_TRUE(bundle.has_value());
    const std::string program = realPath("/proc/self/exe");
    // The folder keeps its trailing slash. For example, "/b/tests/run" gives "/b/tests/".
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    EXPECT_EQ(bundle->module, program);
    EXPECT_EQ(bundle->folder, folder);
    EXPECT_EQ(bundle->factory, folder + "Factory/");
    EXPECT_EQ(bundle->resources, folder + "Resources/");
}

// Hosts load plug-ins through linked folders; the bundle is where the file really is.
TEST(Bundle, ResolvesLinksInThePathTheHostLoadedFrom)
{
    TempDir temp;
    const std::string real = temp.file("real");
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((real + "/Velto").c_str(), 0700), 0);
    {
        // The copy is made in its own scope so both streams are closed, and the file complete,
        // before dlopen reads it.
        std::ifstream in(velto::build::kBundleProbe, std::ios::binary);
        std::ofstream out(real + "/Velto/Velto.so", std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(symlink(real.c_str(), temp.file("linked").c_str()), 0);

    // The module is opened through the link, so the path the loader records contains "linked"
    // rather than "real".
    void* module = dlopen((temp.file("linked") + "/Velto/Velto.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // An address inside the copied module, not inside this test program.
    const void* probe = dlsym(module, "veltoBundleProbe");
    ASSERT_NE(probe, nullptr);
    const auto bundle = velto::platform::locateBundle(probe);
    ASSERT_TRUE(bundle.has_value());
    // The expected value is resolved too, since the temporary folder itself may lie under a link.
    EXPECT_EQ(bundle->folder, realPath(real) + "/Velto/");
    EXPECT_EQ(bundle->module, realPath(real) + "/Velto/Velto.so");
    EXPECT_EQ(bundle->factory, realPath(real) + "/Velto/Factory/");
    dlclose(module);
}

TEST(Bundle, AnAddressOutsideEveryModuleHasNoBundle)
{
    int onTheStack = 0;
    // Neither a null address nor a stack address belongs to a loaded module.
    EXPECT_FALSE(velto::platform::locateBundle(nullptr).has_value());
    EXPECT_FALSE(velto::platform::locateBundle(&onTheStack).has_value());
}

TEST(Bundle, IsRememberedOnceAndCanBeOverridden)
{
    velto::platform::rememberBundle(reinterpret_cast<const void*>(&localFunction));
    const auto first = velto::platform::bundleFolder();
    ASSERT_TRUE(first.has_value());
    const std::string program = realPath("/proc/self/exe");
    EXPECT_EQ(first->module, program);

    // The first remembered module stays; a later call with an address in another module does not
    // replace it.
    velto::platform::rememberBundle(reinterpret_cast<const void*>(&realpath)); // another module: ignored
    EXPECT_EQ(velto::platform::bundleFolder()->module, program);

    // The override replaces the remembered folder and adds the trailing slash. Setting it to the
    // empty string below brings the remembered module back.
    velto::platform::setBundleFolderOverride("/tmp/velto-bundle");
    const auto overridden = velto::platform::bundleFolder();
    ASSERT_TRUE(overridden.has_value());
    EXPECT_EQ(overridden->folder, "/tmp/velto-bundle/");
    EXPECT_EQ(overridden->factory, "/tmp/velto-bundle/Factory/");
    EXPECT_EQ(overridden->resources, "/tmp/velto-bundle/Resources/");

    velto::platform::setBundleFolderOverride("");
    EXPECT_EQ(velto::platform::bundleFolder()->module, program);
}

} // namespace
