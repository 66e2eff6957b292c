#include "plugin/timer_wait.h"

#include "platform/vst2/abi.h"

namespace velto
{

TimerWait timerWaitFor(bool timerDriven, int32_t processLevel, RenderPace::Verdict pace) noexcept
{
    if (timerDriven)
        return TimerWait::None;
    if (processLevel == vst2::kProcessLevelOffline)
        return TimerWait::Full;
    if (processLevel == vst2::kProcessLevelRealtime)
        return TimerWait::Share;
    switch (pace)
    {
    case RenderPace::Verdict::Ahead:
    case RenderPace::Verdict::Behind:
        return TimerWait::Full;
    case RenderPace::Verdict::RealTime:
        return TimerWait::Share;
    case RenderPace::Verdict::Unknown:
        break;
    }
    return TimerWait::Share;
}

} // namespace velto
