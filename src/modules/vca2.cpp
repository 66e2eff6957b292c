// CVca2 — the two-channel mixer.
#include "modules/vca2.h"

#include "dsp/modulation_reader.h"
#include "dsp/shared_state.h"

#include <algorithm>

namespace velto
{

namespace
{
// One counter shared by every CVca2: each constructor adds one, each destructor removes one, and
// instanceCount reads the number of live mixers.
InstanceCounter sCptInstance;
// SetVersion does not store this value: it turns it into Version 0 with the clamped level law.
constexpr int32_t kVersionClamped = 2;
} // namespace

CVca2::CVca2()
{
    sCptInstance.increment();
}

CVca2::~CVca2()
{
    sCptInstance.decrement();
}

int64_t CVca2::instanceCount() noexcept
{
    return sCptInstance.value();
}

int32_t CVca2::Init(float sampleRate, int32_t frameLength)
{
    // The output is declared bipolar, while the larger mixers declare kFormatNone; initBank resets
    // the ports, buffers, levels and modulation flags shared with them.
    initBank(sampleRate, frameLength, kFormatBipolar);
    // ChannelBank does not know these two members, so Init resets them here; after Init the clamp
    // is off until SetVersion(2).
    FlagBorne = 0;
    SommeTrameLisse = {};
    return 0;
}

void CVca2::SetVersion(int32_t version) noexcept
{
    // Example: SetVersion(2) gives Version 0 with FlagBorne 1, and a later SetVersion(1) gives
    // Version 1 with FlagBorne still 1; the flag only matters while Version is 0.
    if (version == kVersionClamped)
    {
        Version = 0;
        FlagBorne = 1;
    }
    else
    {
        // Intended: the clamp stays as it was, so 2 then 0 keeps clamping.
        Version = version;
    }
}

void CVca2::Modulation(int32_t* count, stEntree* list, int32_t* flag, float* state, float* buffer) noexcept
{
    // Every port, channel or master, goes through the product reader with the 2 ms per-sample
    // coefficient, so Version changes only the channel law in TraitementUneVoie, never how
    // modulation is read.
    readProductPort(*count, list, flag, state, buffer, TailleTrame, CoeffLissage2ms);
}

void CVca2::TraitementModulation() noexcept
{
    // Reads channel ports 0 and 1, then master port 2 only while FlagGeneral is 1; this fills
    // BufferModulation and FlagModulation for the frame.
    readModulationPorts([this](int32_t* count, stEntree* list, int32_t* flag, float* state, float* buffer)
                        { Modulation(count, list, flag, state, buffer); });
}

int32_t CVca2::TraitementUneVoie(int32_t count, stEntree* list, int32_t modulationFlag, float* channel,
                                 const float* modulation, float level, float* state) noexcept
{
    // A channel without connections leaves both its buffer and its glide state untouched.
    if (count < 1)
        return 0;
    const int32_t n = TailleTrame;
    const float kT = CoeffLissageTrame10ms;
    // Amounts are smoothed once per frame, before any gain is read, so each entry's amountLisse is
    // the gain for the whole frame.
    smoothAmounts(list, count, kT);
    float perFrame = 0.0f;
    bool frameRead = false;
    bool sampleRead = false;
    for (int32_t e = 0; e < count; ++e)
    {
        const stEntree& entry = list[e];
        if (!hasSignal(entry))
            continue;
        const float* src = entry.source->signal;
        const float gain = entry.amountLisse;
        // A per-frame source adds only its element 0 to perFrame. The first per-sample source
        // overwrites the buffer, so no clear is needed first, and later ones add to it.
        if (entry.source->cadence == kCadenceTrame)
        {
            perFrame += src[0] * gain;
            frameRead = true;
        }
        else if (!sampleRead)
        {
            for (int32_t j = 0; j < n; ++j)
                channel[j] = src[j] * gain;
            sampleRead = true;
        }
        else
        {
            for (int32_t j = 0; j < n; ++j)
                channel[j] += src[j] * gain;
        }
    }

    // The per-frame part glides from frame to frame: the state carries the glide's last value, or the
    // per-frame sum itself while the channel has no per-sample audio to glide under.
    if (sampleRead)
    {
        // Example with kT 0.1, state 0 and perFrame 1: the first sample gets 0.1, the second 0.19,
        // and the state keeps the last value for the next frame. Without any per-frame source the
        // state drops to 0.
        float glide = frameRead ? *state : 0.0f;
        if (frameRead)
            for (int32_t j = 0; j < n; ++j)
            {
                glide += kT * (perFrame - glide);
                channel[j] += glide;
            }
        *state = glide;
    }
    else
    {
        // Only element 0 is meaningful now; storing the sum lets the glide start from it once
        // per-sample audio appears. With no readable source at all, both are 0.
        channel[0] = perFrame;
        *state = perFrame;
    }

    // With per-frame audio only, the level law touches element 0 alone and reads modulation[0].
    const int32_t span = sampleRead ? n : 1;
    if (modulationFlag != 1)
    {
        // Without a modulation flag of 1 only the smoothed channel level applies.
        for (int32_t j = 0; j < span; ++j)
            channel[j] = level * channel[j];
    }
    else if (Version != 0)
    {
        // Computed in double: level 0.5 and m -0.2 give a factor of 0.4.
        for (int32_t j = 0; j < span; ++j)
            channel[j] =
                static_cast<float>(static_cast<double>(channel[j]) *
                                   (static_cast<double>(level) * (1.0 + static_cast<double>(modulation[j]))));
    }
    else if (FlagBorne == 1)
    {
        // Level 0.8 with m 0.5 gives 1.3, clamped to 1; m -1 gives 0, which silences the channel.
        for (int32_t j = 0; j < span; ++j)
            channel[j] = channel[j] * std::min(1.0f, std::max(0.0f, level + modulation[j]));
    }
    else
    {
        // Unclamped: level 0.5 with m -0.7 gives -0.2, which inverts the channel's sign.
        for (int32_t j = 0; j < span; ++j)
            channel[j] = (level + modulation[j]) * channel[j];
    }
    return sampleRead ? 1 : 0;
}

void CVca2::Traitement() noexcept
{
    if (!running())
    {
        // While stopped, the buffers are cleared only on the first stopped frame after use, not on
        // every frame.
        clearOnce();
        return;
    }
    // Modulation is read before the channels are shaped, so TraitementUneVoie sees this frame's
    // buffers.
    TraitementModulation();
    smoothLevels();

    std::array<int32_t, 2> perSample{};
    bool anyAudio = false;
    for (int32_t c = 0; c < 2; ++c)
    {
        auto& audio = EntreeAudio[c];
        if (audio.count >= 1)
        {
            // The flag lets silenceChannel clear the buffer once, after the last audio connection
            // is removed.
            FlagVoieActive[c] = 1;
            perSample[c] =
                TraitementUneVoie(audio.count, audio.entries.data(), FlagModulation[c], BufferVoie[c].data(),
                                  BufferModulation[c].data(), VolumeVoieLisse[c], &SommeTrameLisse[c]);
            anyAudio = true;
        }
        else
        {
            silenceChannel(c);
        }
    }

    const int32_t n = TailleTrame;
    float* out = BufferSortie.data();
    if (!anyAudio)
    {
        // The output cadence is left as it was set on the last frame that had audio.
        std::fill(out, out + n, 0.0f);
        return;
    }
    const float* m = BufferModulation[kPortModulationMaster].data();
    const bool master = FlagModulation[kPortModulationMaster] == 1;
    if (perSample[0] == 0 && perSample[1] == 0)
    {
        // Only per-frame audio: the output stays at the frame rate, element 0 alone.
        StructureEchangeSortie.cadence = kCadenceTrame;
        float sum = 0.0f;
        for (int32_t c = 0; c < 2; ++c)
            if (EntreeAudio[c].count >= 1)
                sum += BufferVoie[c][0];
        out[0] = sum;
        if (master)
            out[0] = (VolumeMasterLisse + m[0]) * VolumeSortieLisse * out[0];
        return;
    }

    StructureEchangeSortie.cadence = kCadenceSample;
    bool mixed = false;
    for (int32_t c = 0; c < 2; ++c)
    {
        if (EntreeAudio[c].count < 1)
            continue;
        const float* channel = BufferVoie[c].data();
        for (int32_t j = 0; j < n; ++j)
        {
            // A channel with only per-frame audio contributes its shaped per-frame value on every sample.
            const float value = perSample[c] == 1 ? channel[j] : channel[0];
            // The first connected channel overwrites the output, so stale samples from an earlier
            // frame never leak in.
            out[j] = mixed ? out[j] + value : value;
        }
        mixed = true;
    }
    if (master)
        for (int32_t j = 0; j < n; ++j)
            out[j] = (VolumeMasterLisse + m[j]) * VolumeSortieLisse * out[j];
}

} // namespace velto
