#include "velto-host/editor_session.h"

#include "platform/system/number_text.h"
#include "platform/vst2/timer_request.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace velto::host
{

namespace
{

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kIdleMs = 33;            // about 30 idle calls a second
constexpr int kEventGapMs = 40;        // idling between two replayed events
constexpr int kDefaultReplayMs = 1000; // how long to stay open after events or for a picture
constexpr int kMaxSide = 8192;
constexpr int kSettleIdles = 3;   // idle calls the editor gets before the first event
constexpr int kBusyIdleMs = 150;  // an idle call this long with a pop-up on the screen runs a menu: go on
constexpr int kHeldIdleMs = 5000; // an idle call this long without one is held by something else: go on
constexpr int kEventTimeoutMs = 60000; // the longest an event waits for the editor to take it
constexpr int kDismissTries = 20;      // Escape presses that may close a menu left open at the end
constexpr int kDismissGapMs = 250;
constexpr int kSliceMs = 10; // waits are cut into slices to notice the end of the session
constexpr int32_t kSampleRate = 44100;
constexpr int32_t kBlockSize = 512;
constexpr int32_t kMaxChannels = 64;

volatile std::sig_atomic_t stopRequested = 0;

bool fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

int64_t nowMs()
{
    return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
}

struct Form
{
    const char* kind;
    size_t numbers;
    size_t optional;
};

constexpr Form kForms[] = {{"wait", 1, 0},  {"move", 2, 0}, {"press", 2, 1}, {"release", 2, 1},
                           {"click", 2, 1}, {"drag", 4, 1}, {"wheel", 3, 0}, {"key", 0, 0}};

/// What the thread that idles the editor and the thread that replays the events tell each other.
struct SessionState
{
    std::atomic<bool> ending{false};    // the replay is over, or the window closed, or the user interrupted
    std::atomic<bool> idling{true};     // the editor thread still idles the editor
    std::atomic<int64_t> idles{0};      // idle calls completed
    std::atomic<int64_t> idleSince{-1}; // when the idle call under way began (ms), -1 between calls

    /// Whether the editor thread is inside an idle call that has lasted at least ms.
    bool idleBusyFor(int ms) const
    {
        const int64_t since = idleSince.load();
        return since >= 0 && nowMs() - since >= ms;
    }
};

/// The host's top-level window, on the editor thread's connection.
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

private:
    Display* display_;
    Window window_ = 0;
    Atom deleteAtom_ = 0;
};

/// Processes audio blocks at the pace of the wall clock while the editor is open, as a host's audio thread
/// does: notes played on the editor then sound inside the plug-in, which shows them. The sound is dropped.
class AudioPacer
{
public:
    AudioPacer(LoadedPlugin& plugin, int32_t inputs, int32_t outputs)
        : plugin_(plugin), inputSamples_(static_cast<size_t>(inputs) * kBlockSize, 0.0f),
          outputSamples_(static_cast<size_t>(outputs) * kBlockSize, 0.0f)
    {
        for (int32_t c = 0; c < inputs; ++c)
            inputs_.push_back(inputSamples_.data() + static_cast<size_t>(c) * kBlockSize);
        inputs_.push_back(nullptr);
        for (int32_t c = 0; c < outputs; ++c)
            outputs_.push_back(outputSamples_.data() + static_cast<size_t>(c) * kBlockSize);
    }
    ~AudioPacer() { stop(); }

    void start()
    {
        running_ = true;
        thread_ = std::thread([this] { run(); });
    }
    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

private:
    void run()
    {
        const auto block = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(kBlockSize) / kSampleRate));
        auto next = Clock::now();
        while (running_)
        {
            plugin_.processReplacing(inputs_.data(), outputs_.data(), kBlockSize);
            next += block;
            const auto now = Clock::now();
            if (next < now) // fell behind (a slow build): start the pace again rather than catch up
                next = now;
            std::this_thread::sleep_until(next);
        }
    }

    LoadedPlugin& plugin_;
    std::vector<float> inputSamples_;
    std::vector<float> outputSamples_;
    std::vector<float*> inputs_;
    std::vector<float*> outputs_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

/// Replays the events on a display connection of its own, takes the picture and ends the session. Each event
/// waits until the editor took the one before, or until the editor's idle is held by a pop-up menu, which
/// then takes the events.
class Replay
{
public:
    Replay(Window hostWindow, int width, int height, SessionState& state)
        : hostWindow_(hostWindow), width_(width), height_(height), state_(state)
    {
    }
    ~Replay()
    {
        if (display_)
            XCloseDisplay(display_);
    }

    bool open(bool needsXTest, std::string& error)
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return fail(error, "cannot open the X display");
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        hasXTest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
        if (needsXTest && !hasXTest_)
            return fail(error, "the X server has no XTest extension to replay events with");
        return true;
    }

    /// Plays events, stays remainingMs, writes the picture and ends the session. Runs on the replay thread.
    bool run(const std::vector<EditorEvent>& events, int remainingMs, const std::string& pngPath,
             std::string& error)
    {
        const bool ok = play(events, remainingMs, pngPath, error);
        releaseButtons();
        end();
        return ok;
    }

private:
    bool play(const std::vector<EditorEvent>& events, int remainingMs, const std::string& pngPath,
              std::string& error)
    {
        // A slow editor takes the events from its queue later; they keep their order.
        waitUntil([this] { return state_.idles.load() >= kSettleIdles; }, kEventTimeoutMs);
        for (const EditorEvent& event : events)
            if (!perform(event, error))
                return false;
        sleepFor(remainingMs);
        if (pngPath.empty())
            return true;
        if (state_.ending.load())
            return fail(error, "the window was closed before the picture was taken");
        return writePng(pngPath, error);
    }

    bool perform(const EditorEvent& event, std::string& error)
    {
        if (state_.ending.load())
            return true;
        const std::vector<int>& n = event.numbers;
        const int button = (event.kind == "drag" ? n.size() == 5 : n.size() == 3) ? n.back() : 1;
        if (event.kind == "wait")
        {
            sleepFor(n[0]);
            return true;
        }
        if (event.kind == "key")
        {
            if (!key(event.keysym))
                return fail(error, "unknown key " + event.keysym);
        }
        else if (event.kind == "wheel")
        {
            pointer(n[0], n[1]);
            const unsigned wheelButton = n[2] > 0 ? 4 : 5;
            for (int i = 0; i < std::abs(n[2]); ++i)
            {
                press(wheelButton, true);
                press(wheelButton, false);
            }
        }
        else
        {
            pointer(n[0], n[1]);
            if (event.kind == "press" || event.kind == "click" || event.kind == "drag")
                press(static_cast<unsigned>(button), true);
            if (event.kind == "drag")
            {
                settle();
                pointer(n[2], n[3]);
            }
            if (event.kind == "release" || event.kind == "click" || event.kind == "drag")
                press(static_cast<unsigned>(button), false);
        }
        settle();
        return true;
    }

    /// Gives the editor time to take the last event: an idle call that began after it has ended, or an idle
    /// call is running a menu, which takes the next events itself. On a busy machine an idle call may be slow
    /// without running a menu: the replay goes on early only when a pop-up shows, or when the idle call has
    /// been held for so long that something else (a dialog) holds it.
    void settle()
    {
        const int64_t sent = state_.idles.load();
        sleepFor(kEventGapMs);
        waitUntil(
            [&]
            {
                return state_.idles.load() >= sent + 2 ||
                       (state_.idleBusyFor(kBusyIdleMs) && !popupsShown().empty()) ||
                       state_.idleBusyFor(kHeldIdleMs);
            },
            kEventTimeoutMs);
    }

    template <class Condition> bool waitUntil(Condition condition, int timeoutMs)
    {
        const auto end = Clock::now() + milliseconds(timeoutMs);
        while (!condition())
        {
            if (state_.ending.load() || Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(milliseconds(kSliceMs));
        }
        return true;
    }

    void sleepFor(int ms)
    {
        const auto end = Clock::now() + milliseconds(ms);
        while (!state_.ending.load() && Clock::now() < end)
            std::this_thread::sleep_for(
                std::min<Clock::duration>(milliseconds(kSliceMs), end - Clock::now()));
    }

    /// Ends the session; a menu still open holds the editor thread inside its idle, and Escape closes it.
    void end()
    {
        state_.ending.store(true);
        for (int tries = 0; tries < kDismissTries && state_.idling.load(); ++tries)
        {
            if (hasXTest_ && state_.idleBusyFor(kBusyIdleMs))
                key("Escape");
            std::this_thread::sleep_for(milliseconds(kDismissGapMs));
        }
    }

    void pointer(int x, int y)
    {
        int rootX = 0;
        int rootY = 0;
        Window child;
        XTranslateCoordinates(display_, hostWindow_, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
        XFlush(display_);
    }
    void press(unsigned number, bool down)
    {
        XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
        XFlush(display_);
        if (number < 4 || number > 7)
        {
            if (down)
                held_.insert(number);
            else
                held_.erase(number);
        }
    }
    /// A button the events left down would stay down for every later user of the display.
    void releaseButtons()
    {
        for (unsigned number : std::set<unsigned>(held_))
            press(number, false);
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

    /// The pop-up windows (override-redirect: menus) on the screen, in screen coordinates.
    std::vector<XRectangle> popupsShown()
    {
        std::vector<XRectangle> popups;
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // Another client's window may go between the listing and the look at it (programs share a display):
        // the error about it is none of this host's, and the window is simply not counted.
        XSync(display_, False);
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (XQueryTree(display_, DefaultRootWindow(display_), &rootReturn, &parent, &children, &count))
        {
            for (unsigned i = 0; i < count; ++i)
            {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display_, children[i], &attributes) &&
                    attributes.override_redirect && attributes.map_state == IsViewable)
                    popups.push_back({static_cast<short>(attributes.x), static_cast<short>(attributes.y),
                                      static_cast<unsigned short>(attributes.width),
                                      static_cast<unsigned short>(attributes.height)});
            }
            XFree(children);
        }
        XSync(display_, False);
        XSetErrorHandler(previous);
        return popups;
    }

    /// The window as the screen shows it, grown to take in the pop-up menus open on it (override-redirect
    /// windows that touch it, or touch one that does), as PNG.
    bool writePng(const std::string& path, std::string& error)
    {
        XSync(display_, False);
        const Window root = DefaultRootWindow(display_);
        int left = 0;
        int top = 0;
        Window child;
        XTranslateCoordinates(display_, hostWindow_, root, 0, 0, &left, &top, &child);
        int right = left + width_;
        int bottom = top + height_;
        const std::vector<XRectangle> popups = popupsShown();
        for (bool grew = true; grew;)
        {
            grew = false;
            for (const XRectangle& p : popups)
            {
                const int pRight = p.x + p.width;
                const int pBottom = p.y + p.height;
                const bool touches = p.x <= right && pRight >= left && p.y <= bottom && pBottom >= top;
                if (!touches || (p.x >= left && pRight <= right && p.y >= top && pBottom <= bottom))
                    continue;
                left = std::min<int>(left, p.x);
                top = std::min<int>(top, p.y);
                right = std::max(right, pRight);
                bottom = std::max(bottom, pBottom);
                grew = true;
            }
        }
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, DisplayWidth(display_, DefaultScreen(display_)));
        bottom = std::min(bottom, DisplayHeight(display_, DefaultScreen(display_)));
        if (right <= left || bottom <= top)
            return fail(error, "the window is not on the screen");
        const int width = right - left;
        const int height = bottom - top;
        XImage* image = XGetImage(display_, root, left, top, static_cast<unsigned>(width),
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

    Display* display_ = nullptr;
    bool hasXTest_ = false;
    Window hostWindow_;
    int width_;
    int height_;
    SessionState& state_;
    std::set<unsigned> held_;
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

bool runEditor(LoadedPlugin& plugin, HostContext& context, const EditorSettings& settings, std::string& error)
{
    vst2::Descriptor* effect = plugin.descriptor();
    if (!effect || !(effect->flags & vst2::effFlagsHasEditor))
        return fail(error, "the plug-in has no editor");
    if (!std::getenv("DISPLAY"))
        return fail(error, "no X display: set DISPLAY (Xvfb serves)");
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return fail(error, "cannot open the X display");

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

    int remaining = settings.idleMs;
    if (remaining < 0 && (!settings.pngPath.empty() || !settings.events.empty()))
        remaining = kDefaultReplayMs;

    // The plug-in runs as in a host: resumed, processing, its timer ticking.
    context.setSampleRate(kSampleRate);
    context.setBlockSize(kBlockSize);
    vst2::TimeInfo stopped{};
    stopped.sampleRate = kSampleRate;
    stopped.tempo = 120.0;
    stopped.timeSigNumerator = 4;
    stopped.timeSigDenominator = 4;
    stopped.flags = vst2::kTempoValid | vst2::kTimeSigValid | vst2::kPpqPosValid | vst2::kBarsValid;
    context.setTimeInfo(stopped);
    plugin.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kSampleRate));
    plugin.dispatch(vst2::effSetBlockSize, 0, kBlockSize);
    plugin.dispatch(vst2::effMainsChanged, 0, 1);
    plugin.dispatch(vst2::effStartProcess);
    const auto tick = [&]
    { plugin.dispatch(vst2::effVendorSpecific, vst2::kTimerRequestVendor, vst2::kTimerRequestTick); };
    tick();
    std::unique_ptr<AudioPacer> audio;
    if (effect->numOutputs >= 1 && effect->numOutputs <= kMaxChannels && effect->numInputs >= 0 &&
        effect->numInputs <= kMaxChannels && (effect->flags & vst2::effFlagsCanReplacing))
    {
        audio = std::make_unique<AudioPacer>(plugin, effect->numInputs, effect->numOutputs);
        audio->start();
    }

    bool ok = true;
    {
        HostWindow window(display, width, height);
        plugin.dispatch(vst2::effEditOpen, 0, 0,
                        reinterpret_cast<void*>(static_cast<uintptr_t>(window.id())));
        // Hosts size their window again after open; some editors only know their size then.
        plugin.dispatch(vst2::effEditGetRect, 0, 0, &rect);

        SessionState state;
        Replay replay(window.id(), width, height, state);
        std::string replayError;
        bool replayOk = true;
        std::thread replayThread;
        if (remaining >= 0)
        {
            ok = replay.open(!settings.events.empty(), error);
            if (ok)
                replayThread = std::thread(
                    [&]
                    { replayOk = replay.run(settings.events, remaining, settings.pngPath, replayError); });
        }

        std::signal(SIGINT, [](int) { stopRequested = 1; });
        std::signal(SIGTERM, [](int) { stopRequested = 1; });
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kTimerTickSeconds));
        auto nextTick = Clock::now() + period;
        while (ok && !state.ending.load())
        {
            state.idleSince.store(nowMs());
            plugin.dispatch(vst2::effEditIdle);
            state.idleSince.store(-1);
            ++state.idles;
            // The timer ticks at its period; time spent inside a menu is not made up afterwards.
            const auto now = Clock::now();
            if (now >= nextTick)
            {
                tick();
                nextTick += period;
                if (nextTick <= now)
                    nextTick = now + period;
            }
            if (!window.drain() || stopRequested)
                state.ending.store(true);
            else
                std::this_thread::sleep_for(milliseconds(kIdleMs));
        }
        state.idling.store(false);
        if (replayThread.joinable())
            replayThread.join();
        if (ok && !replayOk)
            ok = fail(error, replayError);
        plugin.dispatch(vst2::effEditClose);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    if (audio)
        audio->stop();
    plugin.dispatch(vst2::effStopProcess);
    plugin.dispatch(vst2::effMainsChanged, 0, 0);
    XCloseDisplay(display);
    return ok;
}

} // namespace velto::host
