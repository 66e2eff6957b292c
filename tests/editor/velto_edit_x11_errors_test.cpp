// Velto's editor and the process's X error handling, each case in a fresh process (the test program started
// again for that case alone) whose host code has set no X error handler: Xlib's default one ends the
// process on any error that reaches it. A bundle whose pictures give no window size is not opened, errors on
// the editor's own display connection never reach that handler, and a host's own handler still gets the
// errors of the host's connection.
#include "editor/editor_fixture.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define names it uses.
#include <X11/Xlib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace velto::test
{
namespace
{

constexpr int kHostWindowSide = 200;
constexpr int kBackground = 10000; // the window background of skin 0, which gives the window its size

class EditorXErrors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test.sh starts one)";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

/// The host side: its own connection and a mapped parent window.
struct Host
{
    Host()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            std::exit(90);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kHostWindowSide,
                                     kHostWindowSide, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    ~Host() { XCloseDisplay(display); }
    void* handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(parent)); }
    unsigned children()
    {
        Window root = 0;
        Window up = 0;
        Window* list = nullptr;
        unsigned count = 0;
        XQueryTree(display, parent, &root, &up, &list, &count);
        if (list)
            XFree(list);
        return count;
    }

    Display* display = nullptr;
    Window parent = 0;
};

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The first bytes of a PNG file whose header declares width x height.
std::string pngHeader(uint32_t width, uint32_t height)
{
    auto be32 = [](uint32_t v)
    {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string header = "IHDR" + be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // The chunk's CRC, so that the reader gets as far as the size.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : header)
    {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + header + be32(~crc);
}

enum class Damage
{
    NoFolder,
    EmptyFolder,
    EmptyPicture,
    TruncatedPicture,
    RandomBytes,
    HugePicture,
};

/// A resource folder of the blank pictures with the window background damaged as named.
std::string damagedResources(const TempDir& dir, Damage damage)
{
    const std::string folder = dir.file("Resources");
    if (damage == Damage::NoFolder)
        return folder;
    std::filesystem::create_directories(folder);
    if (damage == Damage::EmptyFolder)
        return folder;
    std::filesystem::copy(blankPictureFolder(), folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    const std::string background = folder + "/" + gui::bitmapFileName(kBackground);
    std::string bytes;
    switch (damage)
    {
    case Damage::EmptyPicture:
        break;
    case Damage::TruncatedPicture:
    {
        std::ifstream in(background, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        bytes.resize(bytes.size() / 3);
        break;
    }
    case Damage::RandomBytes:
    {
        std::mt19937 random(7);
        for (int i = 0; i < 4096; ++i)
            bytes += static_cast<char>(random());
        break;
    }
    case Damage::HugePicture:
        bytes = pngHeader(60000, 60000);
        break;
    default:
        break;
    }
    writeBytes(background, bytes);
    return folder;
}

// Each case runs in the fresh process and answers 0 when all went well, else the code of what did not;
// everything it made is gone before the process ends.

int openDamagedBundles()
{
    Host host;
    const Damage kDamages[] = {Damage::NoFolder,         Damage::EmptyFolder, Damage::EmptyPicture,
                               Damage::TruncatedPicture, Damage::RandomBytes, Damage::HugePicture};
    int code = 10;
    for (Damage damage : kDamages)
    {
        TempDir dir;
        gui::setResourceFolderOverride(damagedResources(dir, damage));
        PluginRig rig(std::string(velto::build::kPluginTestData) + "/Factory");
        auto plugin = rig.make();
        if (dispatch(*plugin, vst2::effEditOpen, 0, 0, host.handle()) != 0)
            return code; // the open must be refused
        dispatch(*plugin, vst2::effEditIdle);
        dispatch(*plugin, vst2::effEditClose);
        XSync(host.display, False);
        if (host.children() != 0)
            return code + 1; // and leave no window behind
        plugin.reset();
        CGestionBitMap::forgetAll();
        code += 2;
    }
    return 0;
}

// The host destroys its window before it closes the editor, as some do: every drawing and the editor's own
// close then fail on the X server.
int closeAfterTheParentIsGone(Host& host, CVelto& plugin)
{
    if (dispatch(plugin, vst2::effEditOpen, 0, 0, host.handle()) != 1)
        return 10;
    dispatch(plugin, vst2::effEditIdle);
    XDestroyWindow(host.display, host.parent);
    XSync(host.display, False);
    for (int i = 0; i < 5; ++i)
    {
        plugin.editor()->setDurty();
        dispatch(plugin, vst2::effEditIdle);
    }
    dispatch(plugin, vst2::effEditClose);
    return 0;
}

int editorErrors()
{
    Host host;
    gui::setResourceFolderOverride(blankPictureFolder());
    PluginRig rig(std::string(velto::build::kPluginTestData) + "/Factory");
    auto plugin = rig.make();
    return closeAfterTheParentIsGone(host, *plugin);
}

int sHostErrors = 0;
Display* sHostDisplay = nullptr;

int hostHandler(Display* display, XErrorEvent*)
{
    if (display != sHostDisplay)
        std::_Exit(20); // an error of the editor's connection reached the host
    ++sHostErrors;
    return 0;
}

int hostAndEditorErrors()
{
    Host host;
    sHostDisplay = host.display;
    XSetErrorHandler(&hostHandler);
    gui::setResourceFolderOverride(blankPictureFolder());
    PluginRig rig(std::string(velto::build::kPluginTestData) + "/Factory");
    auto plugin = rig.make();
    if (dispatch(*plugin, vst2::effEditOpen, 0, 0, host.handle()) != 1)
        return 10;
    dispatch(*plugin, vst2::effEditIdle);
    dispatch(*plugin, vst2::effEditClose);
    // An error of the host's own: a window that does not exist.
    XMapWindow(host.display, host.parent + 0x12345);
    XSync(host.display, False);
    if (sHostErrors != 1)
        return 11;
    // The editor's errors stay with the editor (hostHandler ends the process otherwise).
    if (const int code = closeAfterTheParentIsGone(host, *plugin); code != 0)
        return code;
    return sHostErrors == 1 ? 0 : 12;
}

TEST_F(EditorXErrors, ABundleWhosePicturesGiveNoWindowSizeIsNotOpenedAndTheHostLivesOn)
{
    EXPECT_EXIT(std::exit(openDamagedBundles()), ::testing::ExitedWithCode(0), "");
}

TEST_F(EditorXErrors, ErrorsOnTheEditorsConnectionNeverReachTheDefaultHandler)
{
    EXPECT_EXIT(std::exit(editorErrors()), ::testing::ExitedWithCode(0), "");
}

TEST_F(EditorXErrors, AHostsOwnHandlerStillGetsTheErrorsOfItsOwnConnection)
{
    EXPECT_EXIT(std::exit(hostAndEditorErrors()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace velto::test
