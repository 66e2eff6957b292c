// Port gathering shared by the FM oscillator, the chaotic oscillator and the sample-table player.
#include "extra-modules/semitone_port.h"

namespace velto
{

namespace
{

// Sums the per-sample sources into the buffer (the first writes, later ones add) and returns the per-frame
// sources' sum; sets port.perSample when a per-sample source was met.
float splitSources(const stEntree* list, int32_t count, SemitonePort& port, int32_t frameLength) noexcept
{
    // The flag is reset on every call, so a frame with no per-sample source leaves the buffer
    // marked stale; the buffer contents themselves are not cleared here.
    port.perSample = 0;
    float blockSum = 0.0f;
    for (int32_t k = 0; k < count; ++k)
    {
        const stEntree& entry = list[k];
        const float* signal = entry.source->signal;
        if (entry.source->cadence == kCadenceSample)
        {
            // The first per-sample source writes instead of adding, which saves a clearing pass:
            // amounts 2 and 0.5 give buffer[i] = 2·s1[i] + 0.5·s2[i].
            if (port.perSample == 0)
            {
                for (int32_t i = 0; i < frameLength; ++i)
                    port.buffer[i] = entry.amount * signal[i];
                port.perSample = 1;
            }
            else
            {
                for (int32_t i = 0; i < frameLength; ++i)
                    port.buffer[i] += entry.amount * signal[i];
            }
        }
        else
        {
            // A per-frame source is read at element 0 only, so its value counts as constant over
            // the whole frame.
            blockSum += entry.amount * signal[0];
        }
    }
    return blockSum;
}

} // namespace

void gatherSemitonePort(const stEntree* list, int32_t count, SemitonePort& port, int32_t frameLength,
                        float perSampleCoef, float perFrameCoef, bool snap) noexcept
{
    // An empty port drops the block value to 0 at once, with no glide, so a later connection ramps
    // up from 0.
    if (count < 1)
    {
        port.perSample = 0;
        port.block = 0.0f;
        return;
    }
    const float target = splitSources(list, count, port, frameLength);
    if (port.perSample != 0)
    {
        for (int32_t i = 0; i < frameLength; ++i)
        {
            // Without snap this is a one-pole step taken on every sample: block 0, target 12 and
            // coefficient 0.1 give 1.2, 2.28 and 3.252 on the first three samples.
            port.block = snap ? target : port.block + perSampleCoef * (target - port.block);
            port.buffer[i] += port.block;
        }
    }
    else
    {
        // Here the buffer is left stale and only block carries the value, moving one step per
        // frame.
        port.block = snap ? target : port.block + perFrameCoef * (target - port.block);
    }
}

void gatherSmoothedPort(const stEntree* list, int32_t count, SemitonePort& port, int32_t frameLength,
                        float perSampleCoef) noexcept
{
    if (count < 1)
    {
        port.perSample = 0;
        port.block = 0.0f;
        return;
    }
    const float target = splitSources(list, count, port, frameLength);
    for (int32_t i = 0; i < frameLength; ++i)
    {
        if (port.block != target)
            port.block += perSampleCoef * (target - port.block);
        // Without per-sample sources the buffer still holds an earlier frame, so it is overwritten
        // rather than added to.
        if (port.perSample != 0)
            port.buffer[i] += port.block;
        else
            port.buffer[i] = port.block;
    }
}

float sumPerFrameSources(const stEntree* list, int32_t count) noexcept
{
    float sum = 0.0f;
    for (int32_t k = 0; k < count; ++k)
    {
        if (list[k].source->cadence != kCadenceSample)
            sum += list[k].amount * list[k].source->signal[0];
    }
    return sum;
}

float sumFirstValues(const stEntree* list, int32_t count) noexcept
{
    float sum = 0.0f;
    for (int32_t k = 0; k < count; ++k)
        sum += list[k].source->signal[0];
    return sum;
}

void sumAudioSources(const stEntree* list, int32_t count, float* buffer, int32_t frameLength) noexcept
{
    for (int32_t i = 0; i < frameLength; ++i)
        buffer[i] = 0.0f;
    for (int32_t k = 0; k < count; ++k)
    {
        const float* signal = list[k].source->signal;
        for (int32_t i = 0; i < frameLength; ++i)
            buffer[i] += list[k].amount * signal[i];
    }
}

} // namespace velto
