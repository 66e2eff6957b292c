// CVca3, CVca4, CVca6 — the N-channel mixers.
#include "modules/vca_mixers.h"

#include "dsp/modulation_reader.h"
#include "dsp/shared_state.h"

#include <algorithm>

namespace velto
{

namespace
{
// Each mixer size keeps its own live-instance count.
InstanceCounter sCptInstanceVca3;
InstanceCounter sCptInstanceVca4;
InstanceCounter sCptInstanceVca6;
} // namespace

template <int32_t N> int32_t VcaMixer<N>::Init(float sampleRate, int32_t frameLength)
{
    // Unlike CVca2, the output format is kFormatNone.
    this->initBank(sampleRate, frameLength, kFormatNone);
    return 0;
}

template <int32_t N>
void VcaMixer<N>::ModulationMultiplicative(int32_t* count, stEntree* list, int32_t* flag, float* state,
                                           float* buffer) noexcept
{
    // Product reader with the 2 ms per-sample coefficient.
    readProductPort(*count, list, flag, state, buffer, this->TailleTrame, this->CoeffLissage2ms);
}

template <int32_t N>
void VcaMixer<N>::ModulationAdditive(int32_t* count, stEntree* list, int32_t* flag, float* state,
                                     float* buffer) noexcept
{
    // Sum reader with the same coefficient.
    readSumPort(*count, list, flag, state, buffer, this->TailleTrame, this->CoeffLissage2ms);
}

template <int32_t N>
void VcaMixer<N>::Modulation(int32_t* count, stEntree* list, int32_t* flag, float* state,
                             float* buffer) noexcept
{
    // A Version of 1 or less, negatives included, uses the product reader; only values above 1 use
    // the sum reader.
    if (this->Version > 1)
        ModulationAdditive(count, list, flag, state, buffer);
    else
        ModulationMultiplicative(count, list, flag, state, buffer);
}

template <int32_t N> void VcaMixer<N>::TraitementModulation() noexcept
{
    // Channel ports first, then the master port at index N while FlagGeneral is 1.
    this->readModulationPorts([this](int32_t* count, stEntree* list, int32_t* flag, float* state,
                                     float* buffer) { Modulation(count, list, flag, state, buffer); });
}

template <int32_t N>
void VcaMixer<N>::TraitementUneVoie(int32_t count, stEntree* list, int32_t modulationFlag, float* channel,
                                    const float* modulation, float level) noexcept
{
    if (count < 1)
        return;
    const int32_t n = this->TailleTrame;
    // Amounts are smoothed once per frame before the gains are read.
    smoothAmounts(list, count, this->CoeffLissageTrame10ms);
    bool written = false;
    for (int32_t e = 0; e < count; ++e)
    {
        const stEntree& entry = list[e];
        if (!hasSignal(entry))
            continue;
        // Every source is read sample by sample, whatever its rate.
        const float* src = entry.source->signal;
        const float gain = entry.amountLisse;
        // The first readable source overwrites the buffer and later ones add to it.
        if (!written)
            for (int32_t j = 0; j < n; ++j)
                channel[j] = src[j] * gain;
        else
            for (int32_t j = 0; j < n; ++j)
                channel[j] += src[j] * gain;
        written = true;
    }
    // Connections that all lack a buffer still yield silence rather than last frame's samples.
    if (!written)
        std::fill(channel, channel + n, 0.0f);

    // Without a modulation flag of 1 only the smoothed channel level applies.
    if (modulationFlag != 1)
    {
        for (int32_t j = 0; j < n; ++j)
            channel[j] = level * channel[j];
    }
    else if (this->Version == 0)
    {
        // Level plus modulation: 0.5 with m -0.7 gives -0.2, which inverts the sign.
        for (int32_t j = 0; j < n; ++j)
            channel[j] = (level + modulation[j]) * channel[j];
    }
    else if (this->Version == 1)
    {
        // Computed in double: level 0.5 with m 0.5 gives 0.75.
        for (int32_t j = 0; j < n; ++j)
            channel[j] =
                static_cast<float>(static_cast<double>(channel[j]) *
                                   (static_cast<double>(level) * (1.0 + static_cast<double>(modulation[j]))));
    }
    else
    {
        // Any other Version, negatives included: the factor 1 + m is floored at 0, so m -1.5 gives
        // 0 and silences the channel.
        for (int32_t j = 0; j < n; ++j)
        {
            float factor = static_cast<float>(1.0 + static_cast<double>(modulation[j]));
            if (factor < 0.0f)
                factor = 0.0f;
            channel[j] = level * factor * channel[j];
        }
    }
}

template <int32_t N> void VcaMixer<N>::Traitement() noexcept
{
    // A stopped mixer clears its buffers only once after use.
    if (!this->running())
    {
        this->clearOnce();
        return;
    }
    // This frame's modulation buffers are filled before the channels are shaped.
    TraitementModulation();
    this->smoothLevels();

    for (int32_t c = 0; c < N; ++c)
    {
        auto& audio = this->EntreeAudio[c];
        if (audio.count >= 1)
        {
            this->FlagVoieActive[c] = 1;
            // The channel index selects both its audio port and its modulation buffer and flag.
            TraitementUneVoie(audio.count, audio.entries.data(), this->FlagModulation[c],
                              this->BufferVoie[c].data(), this->BufferModulation[c].data(),
                              this->VolumeVoieLisse[c]);
        }
        else
        {
            this->silenceChannel(c);
        }
    }

    const int32_t n = this->TailleTrame;
    float* out = this->BufferSortie.data();
    bool mixed = false;
    // Only channels with audio connections are summed; the first one copied overwrites stale
    // output.
    for (int32_t c = 0; c < N; ++c)
    {
        if (this->EntreeAudio[c].count < 1)
            continue;
        const float* channel = this->BufferVoie[c].data();
        if (!mixed)
            std::copy(channel, channel + n, out);
        else
            for (int32_t j = 0; j < n; ++j)
                out[j] += channel[j];
        mixed = true;
    }
    // With no connected channel the output is silent.
    if (!mixed)
        std::fill(out, out + n, 0.0f);

    // Intended: without a master-modulation connection neither the master nor the output level applies.
    if (this->FlagModulation[N] == 1)
    {
        // Example: master 1, m 0.2 and output level 0.5 scale each sample by 0.6.
        const float* m = this->BufferModulation[N].data();
        const float master = this->VolumeMasterLisse;
        const float sortie = this->VolumeSortieLisse;
        for (int32_t j = 0; j < n; ++j)
            out[j] = (master + m[j]) * sortie * out[j];
    }
}

// These match the extern declarations in the header, so the three sizes are built only here.
template class VcaMixer<3>;
template class VcaMixer<4>;
template class VcaMixer<6>;

CVca3::CVca3()
{
    // Each size's constructor and destructor keep its own counter.
    sCptInstanceVca3.increment();
}
CVca3::~CVca3()
{
    sCptInstanceVca3.decrement();
}
int64_t CVca3::instanceCount() noexcept
{
    return sCptInstanceVca3.value();
}

CVca4::CVca4()
{
    sCptInstanceVca4.increment();
}
CVca4::~CVca4()
{
    sCptInstanceVca4.decrement();
}
int64_t CVca4::instanceCount() noexcept
{
    return sCptInstanceVca4.value();
}

CVca6::CVca6()
{
    sCptInstanceVca6.increment();
}
CVca6::~CVca6()
{
    sCptInstanceVca6.decrement();
}
int64_t CVca6::instanceCount() noexcept
{
    return sCptInstanceVca6.value();
}

} // namespace velto
