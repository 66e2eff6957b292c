// readPlainSumModulation — the modulation reader the two chip-modelled filters share.
#include "filters/plain_sum_modulation.h"

#include "dsp/signal_utils.h"

#include <algorithm>

namespace velto
{

// Sums a port's live modulation entries into `buffer` for one frame. Per-frame sources (cadence
// kCadenceTrame) each add their first sample times the amount to one total. That total is reached
// by a glide from *state, which carries the value from frame to frame. Per-sample sources are
// added sample by sample on top. The return value says whether the buffer varies within the frame.
int32_t readPlainSumModulation(const stEntree* entries, int32_t count, int32_t frame, int32_t capacity,
                               float smoothing, int32_t* flag, float* state, float* buffer) noexcept
{
    if (count < 1)
    {
        *flag = 0;
        *state = 0.0f;
        // The clear covers capacity + 1 floats, so the buffer must hold at least that many.
        std::fill(buffer, buffer + capacity + 1, 0.0f);
        return 0;
    }
    *flag = 1;
    float perFrame = 0.0f;
    bool hasPerFrame = false;
    bool hasPerSample = false;
    for (int32_t e = 0; e < count; ++e)
    {
        const stEntree& entry = entries[e];
        const float* source = entry.source->signal;
        if (entry.source->cadence == kCadenceTrame)
        {
            perFrame += source[0] * entry.amount;
            hasPerFrame = true;
            continue;
        }
        for (int32_t n = 0; n < frame; ++n)
        {
            // The first per-sample entry writes instead of adding, so stale contents from earlier
            // frames never leak in.
            buffer[n] = hasPerSample ? buffer[n] + source[n] * entry.amount : source[n] * entry.amount;
        }
        hasPerSample = true;
    }
    if (!hasPerFrame)
    {
        *state = 0.0f;
        // With no per-frame source the state drops to 0, so a per-frame source connected later
        // glides up from 0.
        return hasPerSample ? 1 : 0;
    }
    float s = *state;
    FlushDenormalFloat(&s);
    // A settled glide keeps its value for the frame: the steps are left out.
    const bool settled = glideSettled(s, smoothing, perFrame);
    for (int32_t n = 0; n < frame; ++n)
    {
        if (!settled)
        {
            s += smoothing * (perFrame - s);
        }
        // For example, with smoothing 0.1, state 0 and total 1, the first two samples read 0.1 and
        // then 0.19.
        buffer[n] = hasPerSample ? s + buffer[n] : s;
    }
    FlushDenormalFloat(&s);
    *state = s;
    return hasPerSample ? 1 : 0;
}

} // namespace velto
