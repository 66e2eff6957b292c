// CVca1 — the voice's output amplifier.
#include "modules/vca1.h"

#include "dsp/modulation_reader.h"
#include "dsp/signal_utils.h"
#include "dsp/shared_state.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{
// One counter is shared by every CVca1: constructors increment it, destructors decrement it and
// instanceCount reads it.
InstanceCounter sCptInstance;
} // namespace

CVca1::CVca1()
{
    sCptInstance.increment();
    // Each port points at SortieNeutre until it is connected; Init repeats this.
    for (Port* p : {&EntreeModulationVoie, &EntreeModulationMaster, &EntreeAudio})
        p->clear(&SortieNeutre);
}

CVca1::~CVca1()
{
    sCptInstance.decrement();
}

int64_t CVca1::instanceCount() noexcept
{
    return sCptInstance.value();
}

int32_t CVca1::Init(float sampleRate, int32_t frameLength)
{
    initCore(sampleRate, frameLength, kFormatBipolar);
    // Sized after initCore, since frame() gives the per-sample length that Modulation writes into.
    // Init always returns 0.
    for (std::vector<float>& buffer : BufferModulation)
        buffer.assign(frame(), 0.0f);
    for (Port* p : {&EntreeModulationVoie, &EntreeModulationMaster, &EntreeAudio})
        p->clear(&SortieNeutre);
    // Each smoothed level starts equal to its target, so the first frame does not glide.
    VolumeVoie = VolumeVoieLisse = 1.0f;
    VolumeMaster = VolumeMasterLisse = 1.0f;
    VolumeSortie = VolumeSortieLisse = 1.0f;
    SommeTrameLisse = 0.0f;
    FlagReinitLissage = 0;
    FlagModulation = {};
    EtatModulation = {};
    return 0;
}

void CVca1::Fin() noexcept
{
    finCore();
    // The modulation buffers are emptied; only Init sizes them again.
    for (std::vector<float>& buffer : BufferModulation)
        buffer = {};
}

CVca1::Port* CVca1::port(int32_t number) noexcept
{
    switch (number)
    {
    case kPortModulationVoie:
        return &EntreeModulationVoie;
    case kPortModulationMaster:
        return &EntreeModulationMaster;
    case kPortAudio:
        return &EntreeAudio;
    default:
        // Unknown numbers give nullptr. ConnectionEntree then returns 0, and the amount and
        // disconnect calls do nothing.
        return nullptr;
    }
}

int32_t CVca1::ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                int32_t additif) noexcept
{
    Port* p = port(number);
    return p != nullptr ? p->connect(source, id, bipolaire, additif) : 0;
}

void CVca1::AmountConnectionEntree(int32_t id, int32_t number, int32_t /*unused*/, float amount) noexcept
{
    if (Port* p = port(number))
        p->setAmount(id, amount);
}

void CVca1::DeconnectionEntree(int32_t number, int32_t id) noexcept
{
    if (Port* p = port(number))
        p->disconnect(id);
}

void CVca1::InitActifOnOf(int32_t /*unused*/, int32_t value) noexcept
{
    // When activityTransition returns false, nothing changes. Otherwise ports snap and the reinit
    // flag tells the next readMixedPort call to restart its smoothing.
    if (!activityTransition(value))
        return;
    for (Port* p : {&EntreeModulationVoie, &EntreeModulationMaster, &EntreeAudio})
        p->snap();
    // Levels snap to their targets as set, without Reglage.
    VolumeVoieLisse = VolumeVoie;
    VolumeMasterLisse = VolumeMaster;
    VolumeSortieLisse = VolumeSortie;
    FlagReinitLissage = 1;
}

void CVca1::Actif(int32_t value) noexcept
{
    // The transition is handled before FlagActif takes the new value.
    InitActifOnOf(0, value);
    FlagActif = value;
}

void CVca1::ForceOnOf(int32_t value) noexcept
{
    InitActifOnOf(0, value);
    FlagForce = value;
}

void CVca1::SetVolume(float level, int32_t index) noexcept
{
    switch (index)
    {
    case kVolumeVoie:
        VolumeVoie = level;
        break;
    case kVolumeMaster:
        VolumeMaster = level;
        break;
    case kVolumeSortie:
        VolumeSortie = level;
        break;
    // Unknown indices are ignored.
    default:
        break;
    }
}

void CVca1::Modulation(int32_t* count, stEntree* list, int32_t* flag, float* state, float* buffer) noexcept
{
    readMixedPort(*count, list, flag, state, buffer, TailleTrame, CoeffLissage2ms, &FlagReinitLissage);
}

void CVca1::ModulationMultiplicative(int32_t* count, stEntree* list, int32_t* flag, float* state,
                                     float* buffer) noexcept
{
    // The multiplicative and additive entry points share one reader; only applyLevels decides how
    // a buffer is applied.
    Modulation(count, list, flag, state, buffer);
}

void CVca1::ModulationAdditive(int32_t* count, stEntree* list, int32_t* flag, float* state,
                               float* buffer) noexcept
{
    Modulation(count, list, flag, state, buffer);
}

void CVca1::TraitementModulation() noexcept
{
    // Voice modulation fills slot 0 and master modulation fills slot 1. applyLevels reads
    // FlagModulation[0] and [1] as set here.
    Modulation(&EntreeModulationVoie.count, EntreeModulationVoie.entries.data(), &FlagModulation[0],
               &EtatModulation[0], BufferModulation[0].data());
    Modulation(&EntreeModulationMaster.count, EntreeModulationMaster.entries.data(), &FlagModulation[1],
               &EtatModulation[1], BufferModulation[1].data());
}

void CVca1::Traitement() noexcept
{
    if (!running())
    {
        // Buffers are cleared only on the first idle frame after use, because everUsed is reset.
        // Later idle frames return at once.
        if (users_.everUsed == 1)
        {
            users_.everUsed = 0;
            clear(BufferSortie);
            for (std::vector<float>& buffer : BufferModulation)
                clear(buffer);
        }
        return;
    }
    // Modulation is read before the audio check, so its state keeps following its inputs even
    // while there is no audio.
    TraitementModulation();

    float* out = BufferSortie.data();
    if (EntreeAudio.count < 1)
    {
        // Nothing to amplify: silence, and the levels stay where they were.
        clear(BufferSortie);
        // Returning here skips applyLevels, so the smoothed levels do not advance.
        return;
    }

    const float kT = CoeffLissageTrame10ms;
    const int32_t n = TailleTrame;
    EntreeAudio.smooth(kT);
    float perFrame = 0.0f;
    bool frameRead = false;
    bool sampleRead = false;
    // Frame-cadence sources add src[0]·gain into perFrame. The first sample-cadence source
    // overwrites out and later ones add to it, so no clear is needed. For example, sources a and b
    // with gains 0.5 and 1 give out[j] = 0.5a + b.
    for (int32_t e = 0; e < EntreeAudio.count; ++e)
    {
        const stEntree& entry = EntreeAudio.entries[static_cast<size_t>(e)];
        if (!hasSignal(entry))
            continue;
        const float gain = entry.amountLisse;
        const float* src = entry.source->signal;
        if (entry.source->cadence == kCadenceTrame)
        {
            perFrame += src[0] * gain;
            frameRead = true;
        }
        else if (!sampleRead)
        {
            for (int32_t j = 0; j < n; ++j)
                out[j] = src[j] * gain;
            sampleRead = true;
        }
        else
        {
            for (int32_t j = 0; j < n; ++j)
                out[j] += src[j] * gain;
        }
    }

    int32_t span = 1;
    if (sampleRead)
    {
        if (frameRead)
        {
            // The per-frame coefficient, applied here once per sample.
            for (int32_t j = 0; j < n; ++j)
            {
                // The summed per-frame value is smoothed per sample with kT, so a step in it ramps
                // in instead of jumping.
                SommeTrameLisse += kT * (perFrame - SommeTrameLisse);
                out[j] += SommeTrameLisse;
            }
        }
        // Intended: the per-frame state then restarts from the first output sample.
        SommeTrameLisse = out[0];
        // One sample-cadence input makes the output per-sample over n samples. Otherwise the
        // single value in out[0] is the output, and span 1 makes applyLevels touch only it.
        StructureEchangeSortie.cadence = kCadenceSample;
        span = n;
    }
    else
    {
        StructureEchangeSortie.cadence = kCadenceTrame;
        out[0] = perFrame;
        SommeTrameLisse = perFrame;
    }
    applyLevels(span);
}

void CVca1::applyLevels(int32_t span) noexcept
{
    const float kT = CoeffLissageTrame10ms;
    float* out = BufferSortie.data();

    // Voice and master levels move once per frame toward their targets scaled by Reglage.
    VolumeVoieLisse += kT * (VolumeVoie * Reglage - VolumeVoieLisse);
    FlushDenormalFloat(&VolumeVoieLisse);
    const float voie = VolumeVoieLisse;
    if (FlagModulation[0] == 1)
    {
        const float* m0 = BufferModulation[0].data();
        // Version 1 scales by voie·(1+m) in double; other versions add m to the level. With voie
        // 0.8 and m 0.25, version 1 gives 1.0 and the others give 1.05.
        if (Version == 1)
            for (int32_t j = 0; j < span; ++j)
                out[j] = static_cast<float>(static_cast<double>(out[j]) *
                                            (static_cast<double>(voie) * (1.0 + static_cast<double>(m0[j]))));
        else
            for (int32_t j = 0; j < span; ++j)
                out[j] = (voie + m0[j]) * out[j];
    }
    else
    {
        for (int32_t j = 0; j < span; ++j)
            out[j] = voie * out[j];
    }

    VolumeMasterLisse += kT * (VolumeMaster * Reglage - VolumeMasterLisse);
    FlushDenormalFloat(&VolumeMasterLisse);
    const float master = VolumeMasterLisse;
    if (FlagModulation[1] == 1)
    {
        const float* m1 = BufferModulation[1].data();
        for (int32_t j = 0; j < span; ++j)
            out[j] = (master + m1[j]) * out[j];
    }
    else
    {
        for (int32_t j = 0; j < span; ++j)
            out[j] = master * out[j];
    }

    // The output level glides per sample (no step on a layer-volume change) and ignores Reglage.
    if (std::fabs(static_cast<double>(VolumeSortieLisse) - static_cast<double>(VolumeSortie)) >
        kAmountSnapThreshold)
    {
        // With per-frame cadence there is no sample run to glide over, so the level jumps.
        if (StructureEchangeSortie.cadence == kCadenceSample)
        {
            for (int32_t j = 0; j < span; ++j)
            {
                VolumeSortieLisse += CoeffLissage10ms * (VolumeSortie - VolumeSortieLisse);
                out[j] *= VolumeSortieLisse;
            }
        }
        else
        {
            VolumeSortieLisse = VolumeSortie;
            out[0] *= VolumeSortieLisse;
        }
    }
    else
    {
        // Within the threshold the level snaps, and the multiply is skipped at unity.
        VolumeSortieLisse = VolumeSortie;
        if (VolumeSortieLisse != 1.0f)
            for (int32_t j = 0; j < span; ++j)
                out[j] *= VolumeSortieLisse;
    }
}

} // namespace velto
