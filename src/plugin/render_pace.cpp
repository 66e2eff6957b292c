#include "plugin/render_pace.h"

#include <algorithm>
#include <cmath>

namespace velto
{

void RenderPace::blockStarts(Clock::time_point now, int32_t frames, float rate, double waitedInFull) noexcept
{
    if (frames <= 0 || !(rate > 0.0f))
        return;
    if (started_)
    {
        const double audio = lastSeconds_;
        const double wall = std::max(0.0, std::chrono::duration<double>(now - lastStart_).count());
        const double late = wall - audio;
        drift_ += audio - wall;
        // Only what goes beyond where the host ever stood counts: a live host that comes back to its device's
        // clock after a late or dropped period, a stall or a split period never gets there.
        const double gained = std::max(0.0, drift_ - furthest_);
        const double share = kGainShare * audio;
        // A block that the plug-in's own full wait made late, right after one that gained, is the export
        // going on: it would have stood where the one before it did. Only that one block is excused, so that
        // a live host that the wait made late is taken for live at the next.
        const bool excused = gainedOwn_ && late > 0.0 && late <= waitedInFull;
        gainedOwn_ = gained > share;
        gaining_ = gainedOwn_ || excused;
        furthest_ = std::max(furthest_, drift_);
        ground_ = ground_ * std::exp(-audio / (gaining_ ? kMemorySeconds : kIdleMemorySeconds)) + gained;
    }
    started_ = true;
    lastStart_ = now;
    lastSeconds_ = static_cast<double>(frames) / static_cast<double>(rate);
}

} // namespace velto
