// Host time: the helpers of host_time.h.
#include "plugin/host_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto
{
namespace
{

constexpr int32_t kEighths = 8; // a denominator counted in eighths halves the beats per bar
constexpr double kHalfBar = 0.5;

} // namespace

double acceptHostTempo(double tempo, double last) noexcept
{
    if (!(tempo > 0.0))
        return last;
    return std::clamp(tempo, kMinHostTempo, kMaxHostTempo);
}

TimeSignature readTimeSignature(const vst2::TimeInfo& info) noexcept
{
    TimeSignature signature;
    if ((info.flags & vst2::kTimeSigValid) == 0 || info.timeSigNumerator < 1 || info.timeSigDenominator < 1)
        return signature;
    signature.numerator = info.timeSigNumerator;
    signature.denominator = info.timeSigDenominator;
    // Intended: in eighths the beat is the dotted quarter, so 7/8 counts 3 beats like 6/8.
    signature.beatsPerBar = signature.denominator == kEighths ? signature.numerator / 2 : signature.numerator;
    // 1/8 would make a bar of no beat, and every position inside it a division by zero.
    signature.beatsPerBar = std::max(signature.beatsPerBar, 1);
    return signature;
}

BarPosition barPosition(bool ppqValid, double ppq, int32_t beatsPerBar) noexcept
{
    BarPosition now;
    now.beatsPerBar = std::max(beatsPerBar, 1);
    const double r = now.beatsPerBar;
    const double bars = ppq / r;
    // A position the bar count cannot hold is no position.
    if (!ppqValid || !(std::fabs(bars) < static_cast<double>(std::numeric_limits<int32_t>::max())))
        return now;
    now.ppq = ppq;
    now.bar = static_cast<int32_t>(bars);
    now.fraction = (ppq - r * now.bar) / r;
    return now;
}

ManualDue manualRequestDue(int32_t q, const ManualRequests& requests, const BarPosition& now) noexcept
{
    const double r = now.beatsPerBar;
    const double p = now.ppq;
    const double toNextBar = p - r * (now.bar + 1);
    const bool barChanged = requests.requestedBar != now.bar;
    const bool madeInFirstHalf = requests.requestedFraction < static_cast<float>(kHalfBar);
    if (requests.start)
    {
        switch (q)
        {
        case 0:
            return {true, 0.0};
        case 1:
            return {true, toNextBar};
        case 2:
            return {true, madeInFirstHalf ? p - r * now.bar - kHalfBar * r : toNextBar};
        default:
            return {};
        }
    }
    if (!requests.stop)
        return {};
    switch (q)
    {
    case 0:
        return {true, 0.0};
    case 1:
        return {barChanged, 0.0};
    case 2:
        if (madeInFirstHalf)
            return {now.fraction >= kHalfBar, (now.fraction - kHalfBar) * r};
        return {barChanged, now.fraction * r};
    default:
        return {};
    }
}

} // namespace velto
