#include "plugin/render_pace.h"

#include <algorithm>

namespace velto
{

void RenderPace::blockStarts(Clock::time_point now, int32_t frames, float rate) noexcept
{
    if (started_)
    {
        const double wall = std::max(0.0, std::chrono::duration<double>(now - lastStart_).count());
        const double kept = std::max(0.0, 1.0 - lastSeconds_ / kMemorySeconds);
        // Ahead by the last block's audio, behind by the time it took until now; never behind the clock:
        // a host that stopped for a while is not owed the time it spent.
        lead_ = std::max(0.0, lead_ * kept + lastSeconds_ - wall);
        // Late by the time the last block took beyond its audio, at most one block's worth, so that a host
        // that stopped for a while is not taken for a slow one; early blocks make up for late ones.
        lag_ = std::max(0.0, lag_ * kept + std::min(wall - lastSeconds_, lastSeconds_));
        processed_ = std::min(processed_ + lastSeconds_, kKnownAfterSeconds);
    }
    started_ = true;
    lastStart_ = now;
    lastSeconds_ = rate > 0.0f && frames > 0 ? static_cast<double>(frames) / static_cast<double>(rate) : 0.0;
}

} // namespace velto
