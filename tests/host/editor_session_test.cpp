// `velto-host editor` on the test instrument, under the X server the test command starts: while the window
// is open the host runs the plug-in as a host does (resumed, audio processed, its timer ticked at its
// period), and it brings the plug-in back to rest around the window's close.
#include "platform/vst2/test_instrument_record.h"
#include "support/build_paths.h"
#include "velto-host/editor_session.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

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

    EditorSettings settings;
    settings.idleMs = 1200;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host::runEditor(*plugin, context, settings, error)) << error;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The timer ticks over and over while the window is open, but never faster than its period.
    const int32_t ticks = record->timerTicks.load() - ticksBefore;
    EXPECT_GE(ticks, 3);
    EXPECT_LE(ticks, static_cast<int32_t>(seconds / host::kTimerTickSeconds) + 2);
    // Audio is processed meanwhile, so that notes played on the editor sound (and show) in the plug-in.
    EXPECT_GT(record->processCalls, 10);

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
