#include "plugin/render_pace.h"

#include <algorithm>
#include <cmath>

namespace velto
{

void RenderPace::blockStarts(Clock::time_point now, int32_t frames, float rate) noexcept
{
    if (frames <= 0 || !(rate > 0.0f))
        return;
    if (started_)
    {
        const double audio = lastSeconds_;
        const double wall = std::max(0.0, std::chrono::duration<double>(now - lastStart_).count());
        drift_ += audio - wall;
        // Only what goes beyond where the host ever stood counts: a live host that comes back to its device's
        // clock after a late or dropped period, a stall or a split period never gets there.
        const double gained = std::max(0.0, drift_ - furthest_);
        furthest_ = std::max(furthest_, drift_);
        gaining_ = gained > kGainShare * audio;
        ground_ = ground_ * std::exp(-audio / (gaining_ ? kMemorySeconds : kIdleMemorySeconds)) + gained;
    }
    started_ = true;
    lastStart_ = now;
    lastSeconds_ = static_cast<double>(frames) / static_cast<double>(rate);
}

} // namespace velto
