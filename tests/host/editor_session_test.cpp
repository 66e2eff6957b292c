// `velto-host editor` on the test instrument, under the X server the test command starts: while the window
// is open the host runs the plug-in as a host does (resumed, audio processed, its timer ticked at its
// period), and it brings the plug-in back to rest around the window's close.
#include "platform/vst2/test_instrument_record.h"
#include "support/build_paths.h"
#include "support/hang_guard.h"
#include "velto-host/editor_session.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include <X11/Xlib.h> // last: its macros (None, Status, Bool) would reach the headers above

namespace velto::test
{
namespace
{

using host::EditorSettings;
using host::HostContext;
using host::LoadedPlugin;

/// Where call first appears in calls; calls.size() when it does not.
size_t firstOf(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

size_t lastOf(const std::vector<std::string>& calls, const std::string& call)
{
    const auto found = std::find(calls.rbegin(), calls.rend(), call);
    return found == calls.rend() ? calls.size() : static_cast<size_t>(calls.rend() - found) - 1;
}

/// Closes a top-level window as a user does: the window manager's request to delete it.
void closeWindow(Window window)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

TEST(EditorSession, RunsThePluginAsAHostDoesWhileTheWindowIsOpen)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (scripts/test.sh starts one)";
    HostContext context;
    std::string error;
    auto plugin = LoadedPlugin::load(velto::build::kTestInstrument, context, error);
    ASSERT_TRUE(plugin) << error;
    TestInstrumentRecord* record = nullptr;
    ASSERT_EQ(plugin->dispatch(vst2::effVendorSpecific, kRecordRequest, 0, &record), 1);
    const int32_t ticksBefore = record->timerTicks.load();
    const auto ticks = [&] { return record->timerTicks.load() - ticksBefore; };

    // The window stays open until it is closed, as a user closes it once the timer has ticked over and over
    // and audio has been processed meanwhile, so that notes played on the editor sound (and show) in the
    // plug-in. The session's own end only guards against one that never gets there.
    EditorSettings settings;
    settings.idleMs =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kHangGuard).count());
    const auto start = std::chrono::steady_clock::now();
    auto session = std::async(std::launch::async,
                              [&]
                              {
                                  std::string sessionError;
                                  const bool ran = host::runEditor(*plugin, context, settings, sessionError);
                                  return ran ? std::string() : "failed: " + sessionError;
                              });
    const auto done = [&] { return ticks() >= 3 && record->processCalls.load() > 10; };
    while (!done() && session.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout)
    {
    }
    // A session that ended by itself has no window left to close.
    const uintptr_t window = record->editorParent.load();
    if (window != 0 && session.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
        closeWindow(static_cast<Window>(window));
    ASSERT_EQ(session.wait_for(kHangGuard), std::future_status::ready) << "the window did not close";
    EXPECT_EQ(session.get(), "");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The timer ticks over and over while the window is open, but never faster than its period.
    EXPECT_GE(ticks(), 3);
    EXPECT_LE(ticks(), static_cast<int32_t>(seconds / host::kTimerTickSeconds) + 2);
    EXPECT_GT(record->processCalls.load(), 10);

    const std::vector<std::string>& calls = record->calls;
    const size_t resumed = firstOf(calls, "resume");
    const size_t started = firstOf(calls, "startProcess");
    const size_t open = std::find_if(calls.begin(), calls.end(),
                                     [](const std::string& c) { return c.rfind("editor open ", 0) == 0; }) -
                        calls.begin();
    const size_t closed = firstOf(calls, "editor close");
    const size_t stopped = lastOf(calls, "stopProcess");
    const size_t suspended = lastOf(calls, "suspend");
    ASSERT_LT(suspended, calls.size());
    EXPECT_LT(resumed, started);
    EXPECT_LT(started, open);
    EXPECT_LT(open, firstOf(calls, "editor idle"));
    EXPECT_LT(lastOf(calls, "editor idle"), closed);
    EXPECT_LT(closed, stopped);
    EXPECT_LT(stopped, suspended);
    plugin->close();
}

} // namespace
} // namespace velto::test
