/*
 * Chooses one block's wait: none when the host drives the timer, full when offline, a share when
 * real time, otherwise full only while the clock shows the host running ahead.
 */
#include "plugin/timer_wait.h"

#include "platform/vst2/abi.h"

namespace velto
{

TimerWait timerWaitFor(bool timerDriven, int32_t processLevel, bool runsAhead) noexcept
{
    if (timerDriven)
        return TimerWait::None;
    if (processLevel == vst2::kProcessLevelOffline)
        return TimerWait::Full;
    if (processLevel == vst2::kProcessLevelRealtime)
        return TimerWait::Share;
    return runsAhead ? TimerWait::Full : TimerWait::Share;
}

} // namespace velto
