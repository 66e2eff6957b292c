#include "velto-host/editor_session.h"

#include "platform/system/number_text.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace velto::host
{

namespace
{

constexpr int kIdleMs = 33;            // about 30 idle calls a second
constexpr int kEventGapMs = 40;        // idling between two replayed events
constexpr int kDefaultReplayMs = 1000; // how long to stay open after events or for a picture
constexpr int kMaxSide = 8192;

volatile std::sig_atomic_t stopRequested = 0;

bool fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

struct Form
{
    const char* kind;
    size_t numbers;
    size_t optional;
};

constexpr Form kForms[] = {{"wait", 1, 0},  {"move", 2, 0}, {"press", 2, 1}, {"release", 2, 1},
                           {"click", 2, 1}, {"drag", 4, 1}, {"wheel", 3, 0}, {"key", 0, 0}};

class HostWindow
{
public:
    HostWindow(Display* display, int width, int height) : display_(display)
    {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
        XStoreName(display_, window_, "velto-host editor");
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        XSetWMNormalHints(display_, window_, &hints);
        deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display_, window_, &deleteAtom_, 1);
        XSelectInput(display_, window_, StructureNotifyMask);
        XMapWindow(display_, window_);
        // Wait until the window is on the screen before the plug-in gets it.
        for (;;)
        {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && event.xmap.window == window_)
                break;
        }
    }
    ~HostWindow() { XDestroyWindow(display_, window_); }

    Window id() const { return window_; }

    /// Takes the host's own events; false once the window was closed.
    bool drain()
    {
        while (XPending(display_) > 0)
        {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom_)
                return false;
        }
        return true;
    }

    void pointer(int x, int y)
    {
        int rootX = 0;
        int rootY = 0;
        Window child;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
        XFlush(display_);
    }
    void button(int number, bool down)
    {
        XTestFakeButtonEvent(display_, static_cast<unsigned>(number), down ? True : False, CurrentTime);
        XFlush(display_);
    }
    bool key(const std::string& name)
    {
        const KeySym keysym = XStringToKeysym(name.c_str());
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
        if (code == 0)
            return false;
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
        return true;
    }

    /// The window as the screen shows it (the editor's child window included), as PNG.
    bool writePng(const std::string& path, int width, int height, std::string& error)
    {
        XSync(display_, False);
        XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return fail(error, "cannot read the window back from the X server");
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                const unsigned long red = (pixel & image->red_mask) * 255 / image->red_mask;
                const unsigned long green = (pixel & image->green_mask) * 255 / image->green_mask;
                const unsigned long blue = (pixel & image->blue_mask) * 255 / image->blue_mask;
                *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) =
                    static_cast<uint32_t>((red << 16) | (green << 8) | blue);
            }
        XDestroyImage(image);
        cairo_surface_mark_dirty(surface);
        const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS)
            return fail(error, "cannot write " + path);
        return true;
    }

private:
    Display* display_;
    Window window_ = 0;
    Atom deleteAtom_ = 0;
};

} // namespace

bool readEditorEvents(const std::string& path, std::vector<EditorEvent>& events, std::string& error)
{
    std::ifstream file(path);
    if (!file)
        return fail(error, "cannot open " + path);
    std::string line;
    int number = 0;
    while (std::getline(file, line))
    {
        ++number;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        EditorEvent event;
        if (!(words >> event.kind))
            continue;
        const Form* form = nullptr;
        for (const Form& candidate : kForms)
            if (event.kind == candidate.kind)
                form = &candidate;
        if (!form)
            return fail(error, where + "unknown event " + event.kind);
        std::string word;
        while (words >> word)
        {
            if (event.kind == "key")
            {
                if (!event.keysym.empty())
                    return fail(error, where + "key takes one keysym name");
                event.keysym = word;
                continue;
            }
            double value = 0;
            if (!platform::parseFiniteC(word.c_str(), value) || value != static_cast<int>(value) ||
                value < -100000 || value > 100000)
                return fail(error, where + "not a whole number: " + word);
            event.numbers.push_back(static_cast<int>(value));
        }
        if (event.kind == "key" ? event.keysym.empty()
                                : (event.numbers.size() < form->numbers ||
                                   event.numbers.size() > form->numbers + form->optional))
            return fail(error, where + "wrong number of values for " + event.kind);
        if (event.kind == "wait" && event.numbers[0] < 0)
            return fail(error, where + "wait needs a time of 0 or more milliseconds");
        if (event.numbers.size() == form->numbers + 1 && form->optional &&
            (event.numbers.back() < 1 || event.numbers.back() > 9))
            return fail(error, where + "buttons are numbered 1 to 9");
        events.push_back(event);
    }
    return true;
}

bool runEditor(LoadedPlugin& plugin, const EditorSettings& settings, std::string& error)
{
    vst2::Descriptor* effect = plugin.descriptor();
    if (!effect || !(effect->flags & vst2::effFlagsHasEditor))
        return fail(error, "the plug-in has no editor");
    if (!std::getenv("DISPLAY"))
        return fail(error, "no X display: set DISPLAY (Xvfb serves)");
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return fail(error, "cannot open the X display");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!settings.events.empty() && !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay(display);
        return fail(error, "the X server has no XTest extension to replay events with");
    }

    plugin.dispatch(vst2::effOpen);
    vst2::ERect* rect = nullptr;
    plugin.dispatch(vst2::effEditGetRect, 0, 0, &rect);
    int width = rect ? rect->right - rect->left : 0;
    int height = rect ? rect->bottom - rect->top : 0;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    {
        XCloseDisplay(display);
        return fail(error, "the editor reports no usable window size");
    }

    bool ok = true;
    {
        HostWindow window(display, width, height);
        plugin.dispatch(vst2::effEditOpen, 0, 0,
                        reinterpret_cast<void*>(static_cast<uintptr_t>(window.id())));
        // Hosts size their window again after open; some editors only know their size then.
        plugin.dispatch(vst2::effEditGetRect, 0, 0, &rect);

        std::signal(SIGINT, [](int) { stopRequested = 1; });
        std::signal(SIGTERM, [](int) { stopRequested = 1; });
        using Clock = std::chrono::steady_clock;
        auto idleFor = [&](int milliseconds)
        {
            const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
            do
            {
                plugin.dispatch(vst2::effEditIdle);
                if (!window.drain())
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
            } while (Clock::now() < end && !stopRequested);
            return !stopRequested;
        };

        bool open = idleFor(kIdleMs * 3);
        for (const EditorEvent& event : settings.events)
        {
            if (!open)
                break;
            const std::vector<int>& n = event.numbers;
            const int button = (event.kind == "drag" ? n.size() == 5 : n.size() == 3) ? n.back() : 1;
            if (event.kind == "wait")
            {
                open = idleFor(n[0]);
                continue;
            }
            if (event.kind == "key")
            {
                if (!window.key(event.keysym))
                {
                    ok = fail(error, "unknown key " + event.keysym);
                    break;
                }
            }
            else if (event.kind == "wheel")
            {
                window.pointer(n[0], n[1]);
                for (int i = 0; i < std::abs(n[2]); ++i)
                {
                    window.button(n[2] > 0 ? 4 : 5, true);
                    window.button(n[2] > 0 ? 4 : 5, false);
                }
            }
            else
            {
                window.pointer(n[0], n[1]);
                if (event.kind == "press" || event.kind == "click" || event.kind == "drag")
                    window.button(button, true);
                if (event.kind == "drag")
                {
                    open = idleFor(kEventGapMs);
                    window.pointer(n[2], n[3]);
                }
                if (event.kind == "release" || event.kind == "click" || event.kind == "drag")
                    window.button(button, false);
            }
            open = open && idleFor(kEventGapMs);
        }

        int remaining = settings.idleMs;
        if (remaining < 0 && (!settings.pngPath.empty() || !settings.events.empty()))
            remaining = kDefaultReplayMs;
        if (open && ok)
        {
            if (remaining < 0)
                while (idleFor(1000))
                {
                }
            else
                open = idleFor(remaining);
        }
        if (ok && !settings.pngPath.empty())
            ok = window.writePng(settings.pngPath, width, height, error);
        plugin.dispatch(vst2::effEditClose);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    XCloseDisplay(display);
    return ok;
}

} // namespace velto::host
