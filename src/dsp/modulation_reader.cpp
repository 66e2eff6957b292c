// Product, sum and mixed modulation-port readers.
#include "dsp/modulation_reader.h"

#include "dsp/signal_utils.h"

namespace velto
{
namespace
{

enum class Rule
{
    Product,
    Sum,
    Mixed
};

// Sum starts from 0. Product and mixed start from 1, because their first entries may multiply.
float neutralValue(Rule rule) noexcept
{
    return rule == Rule::Sum ? 0.0f : 1.0f;
}

float bipolarValue(const stEntree& e, float u, bool honourBipolaire) noexcept
{
    return honourBipolaire && e.bipolaire == 1 ? 2.0f * u - 1.0f : u;
}

// Per-frame entries fold into the scalar perFrame and per-sample entries fold into buffer. The
// smoothed perFrame is then combined into buffer sample by sample.
void readPort(Rule rule, int32_t count, const stEntree* list, int32_t* flag, float* state, float* buffer,
              int32_t frameLength, float coeff2ms, bool honourBipolaire, int32_t* snapFlag) noexcept
{
    if (count < 1)
    {
        *flag = 0;
        *state = neutralValue(rule);
        return;
    }
    *flag = 1;

    float perFrame = neutralValue(rule);
    bool perFrameRead = false;
    bool perSampleRead = false;
    bool additiveFrameSeen = false;
    for (int32_t n = 0; n < count; ++n)
    {
        const stEntree& e = list[n];
        const float a = e.amount;
        const float* src = e.source->signal;
        const bool additive = rule == Rule::Sum || (rule == Rule::Mixed && e.additif == 1);
        // A per-frame source contributes only its element 0.
        if (e.source->cadence == kCadenceTrame)
        {
            const float u = src[0];
            if (!additive)
            {
                perFrame *= u * a;
            }
            else if (rule == Rule::Mixed && !additiveFrameSeen)
            {
                // Example on a mixed port: a multiplicative entry with u 0.5 and amount 2 makes
                // perFrame 1. A following bipolar additive entry with u 0.75 and amount 1 then
                // sets perFrame to 0.5, and the earlier product is lost.
                perFrame = bipolarValue(e, u, honourBipolaire) * a; // replaces what the product held
            }
            else
            {
                perFrame += bipolarValue(e, u, honourBipolaire) * a;
            }
            // Only the first additive per-frame entry replaces the value; later ones add.
            // Multiplicative entries after it still multiply the running total.
            additiveFrameSeen = additiveFrameSeen || additive;
            perFrameRead = true;
            continue;
        }
        for (int32_t j = 0; j < frameLength; ++j)
        {
            const float w = additive ? bipolarValue(e, src[j], honourBipolaire) * a : src[j] * a;
            // The first per-sample entry writes instead of combining, so whatever the buffer held
            // before never enters the result.
            if (!perSampleRead)
            {
                buffer[j] = w;
            }
            else if (additive)
            {
                buffer[j] += w;
            }
            else
            {
                buffer[j] *= w;
            }
        }
        perSampleRead = true;
    }

    // With no per-frame entry there is nothing to smooth, and the state keeps the frame's last
    // sample.
    if (!perFrameRead)
    {
        *state = buffer[frameLength - 1];
        return;
    }
    float s = *state;
    // The snap jumps the smoother straight to its target and clears the flag, so only this frame
    // starts there.
    if (snapFlag != nullptr && *snapFlag != 0)
    {
        s = perFrame;
        *snapFlag = 0;
    }
    FlushDenormalFloat(&s);
    // A settled glide keeps its value for the frame: the steps are left out.
    const bool settled = glideSettled(s, coeff2ms, perFrame);
    for (int32_t j = 0; j < frameLength; ++j)
    {
        if (!settled)
        {
            // One-pole step: with coeff 0.1, s 0 and perFrame 1, s becomes 0.1 and then 0.19.
            s += coeff2ms * (perFrame - s);
        }
        if (!perSampleRead)
        {
            buffer[j] = s;
        }
        else if (rule == Rule::Sum)
        {
            buffer[j] = s + buffer[j];
        }
        else
        {
            // The mixed reader also multiplies the per-frame value into the per-sample part; only
            // the sum reader adds it.
            buffer[j] = s * buffer[j];
        }
    }
    FlushDenormalFloat(&s);
    *state = s;
}

} // namespace

void readProductPort(int32_t count, const stEntree* list, int32_t* flag, float* state, float* buffer,
                     int32_t frameLength, float coeff2ms) noexcept
{
    readPort(Rule::Product, count, list, flag, state, buffer, frameLength, coeff2ms, false, nullptr);
}

void readSumPort(int32_t count, const stEntree* list, int32_t* flag, float* state, float* buffer,
                 int32_t frameLength, float coeff2ms, bool honourBipolaire) noexcept
{
    readPort(Rule::Sum, count, list, flag, state, buffer, frameLength, coeff2ms, honourBipolaire, nullptr);
}

// Unlike the other readers, mixed always honours bipolaire and may snap.
void readMixedPort(int32_t count, const stEntree* list, int32_t* flag, float* state, float* buffer,
                   int32_t frameLength, float coeff2ms, int32_t* snapFlag) noexcept
{
    readPort(Rule::Mixed, count, list, flag, state, buffer, frameLength, coeff2ms, true, snapFlag);
}

} // namespace velto
