// CSampleAndHold — the sample and hold with its internal noise.
#include "extra-modules/sample_hold.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

constexpr float kSmoothingMs = 10.0f; // level and amounts, at block rate
constexpr double kSemitoneRatio = 1.0594631;
constexpr double kNoiseStart = 0.1;
constexpr double kNoiseParam = 0.999999999999999;
constexpr double kNoiseMin = 1e-16;
constexpr double kNoiseMax = 0.9999999999999999;
constexpr double kNoiseDecades = 160.0; // noise low-pass: c = 10^(-160 / sample rate)
constexpr float kMinClock = 1e-4f;
constexpr float kMaxClock = 1000.0f;
constexpr double kClockPerRate = 2.0; // the clock counts half-steps: it runs at twice the sampling rate

} // namespace

CSampleAndHold::CSampleAndHold()
{
    SourceTrigger = nullptr;
    EntreeSignal.clear(&SortieNeutre);
    EntreeFrequence.clear(&SortieNeutre);
}

int32_t CSampleAndHold::Init(float sampleRate, int32_t blockLength)
{
    // A block length below 1 is raised to 1, so the buffers and the per-block smoothing step never
    // have zero length.
    TailleTrame = std::max<int32_t>(blockLength, 1);
    FreqEch = sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    // The level is smoothed once per block in Traitement, so this coefficient is computed for a
    // step of TailleTrame samples; the amounts reuse the same value.
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kSmoothingMs, TailleTrame);
    CoeffAmount = CoeffNiveau;
    // The noise is the logistic map x ← 4·p·x·(1 − x) with p just under 1, so a start strictly
    // inside (0, 1) stays inside.
    ValeurBruit = kNoiseStart;
    ParamBruit = kNoiseParam;
    BruitFiltre = 0.0;
    // One-pole low-pass coefficient, rounded through float. At 48 kHz it is 10^(−160/48000) ≈
    // 0.99236, and GainBruit = 1 − c ≈ 0.00764 gives the filter unity gain at DC.
    CoeffBruit = static_cast<double>(
        static_cast<float>(std::pow(10.0, -kNoiseDecades / static_cast<double>(sampleRate))));
    GainBruit = 1.0 - CoeffBruit;

    const auto frame = static_cast<size_t>(TailleTrame);
    BufferEntree.assign(frame, 0.0f);
    BufferSortie.assign(frame, 0.0f);
    BufferNeutre.assign(frame, 0.0f);
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    initEchange(Sortie, kTypeSortieSignal, kCadenceSample, kFormatBipolar, BufferSortie.data());
    // The ports are pointed at the neutral record again now that it has a buffer.
    EntreeSignal.clear(&SortieNeutre);
    EntreeFrequence.clear(&SortieNeutre);
    users_.reset();
    NiveauLisse = 1.0f;
    Niveau = 1.0f;
    FrequenceHorloge = 1.0f;
    FrequenceBase = 1.0f;
    PhaseHorloge = 0.0;
    ValeurTenue = 0.0f;
    return 0;
}

void CSampleAndHold::ChgtFreq(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kSmoothingMs, TailleTrame);
    CoeffAmount = CoeffNiveau;
    // Intended: the noise low-pass keeps the coefficient computed at Init.
}

void CSampleAndHold::Fin() noexcept
{
    // Freeing the vectors would leave the records pointing at released memory, so their signal
    // pointers are cleared too; the next block needs Init first.
    BufferSortie = {};
    BufferEntree = {};
    BufferNeutre = {};
    Sortie.signal = nullptr;
    SortieNeutre.signal = nullptr;
}

void CSampleAndHold::Restart() noexcept
{
    std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
}

void CSampleAndHold::SetSampleAndHold(float rate, double syncFactor, int32_t syncFlag, float tempo,
                                      float level) noexcept
{
    Niveau = level;
    // Free mode: at 5 Hz the base is 10, and at 48 kHz Traitement then gets a period of 48000·2/10
    // = 9600 samples, which is five latches per second.
    double base = kClockPerRate * static_cast<double>(rate);
    if (syncFlag != 0)
    {
        // Sync mode: a positive factor multiplies the beat rate and a negative one divides it. At
        // 120 BPM c = 4, so factor 1 latches once a beat and factor −2 once every two beats;
        // factor 0 gives 0, which the clamp lifts to the minimum.
        const double c = kClockPerRate * static_cast<double>(tempo) / 60.0;
        base = syncFactor >= 0.0 ? c * syncFactor : -c / syncFactor;
    }
    // The clamp acts on the doubled clock, so the usable rate runs from 0.00005 Hz to 500 Hz.
    FrequenceBase = std::max(std::min(static_cast<float>(base), kMaxClock), kMinClock);
}

int32_t CSampleAndHold::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                         int32_t additif) noexcept
{
    switch (port)
    {
    case kPortSignal:
        return EntreeSignal.connect(source, id, bipolaire, additif);
    case kPortFrequence:
        return EntreeFrequence.connect(source, id, bipolaire, additif);
    // The trigger is one source read directly, not a summed port: a new connection replaces the
    // old one, and the flags are ignored.
    case kPortTrigger:
        SourceTrigger = source;
        return 0;
    // Unknown ports are ignored and still answer 0.
    default:
        return 0;
    }
}

void CSampleAndHold::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    // The trigger port has no amount, so calls for it fall through both branches.
    if (port == kPortSignal)
    {
        EntreeSignal.setAmount(id, amount);
    }
    else if (port == kPortFrequence)
    {
        EntreeFrequence.setAmount(id, amount);
    }
}

void CSampleAndHold::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortSignal)
    {
        EntreeSignal.disconnect(id);
    }
    else if (port == kPortFrequence)
    {
        EntreeFrequence.disconnect(id);
    }
    else if (port == kPortTrigger)
    {
        SourceTrigger = nullptr;
    }
}

stEchangeAudio* CSampleAndHold::GetStructureEchangeSortie() noexcept
{
    users_.take();
    return &Sortie;
}

void CSampleAndHold::LibereStructureEchangeSortie() noexcept
{
    users_.release();
}

void CSampleAndHold::fillInput() noexcept
{
    std::fill(BufferEntree.begin(), BufferEntree.end(), 0.0f);
    // With no signal connected, the block is filled with filtered noise. A value is generated for
    // every sample, although only the latched ones reach the output.
    if (EntreeSignal.count < 1)
    {
        for (float& sample : BufferEntree)
        {
            ValeurBruit = 4.0 * ParamBruit * ValeurBruit * (1.0 - ValeurBruit);
            BruitFiltre = CoeffBruit * BruitFiltre + GainBruit * (2.0 * ValeurBruit - 1.0);
            sample = static_cast<float>(BruitFiltre);
        }
        // The clamp runs once per block, so the map cannot settle on its fixed point 0, or reach
        // 1, which maps straight to 0.
        ValeurBruit = std::clamp(ValeurBruit, kNoiseMin, kNoiseMax);
        return;
    }
    // Amounts are smoothed once per block before the sum, and the sum reads the smoothed
    // amountLisse.
    EntreeSignal.smooth(CoeffAmount);
    for (int32_t e = 0; e < EntreeSignal.count; ++e)
    {
        const stEntree& entry = EntreeSignal.entries[static_cast<size_t>(e)];
        const float* source = entry.source->signal;
        for (int32_t j = 0; j < TailleTrame; ++j)
        {
            BufferEntree[static_cast<size_t>(j)] += source[j] * entry.amountLisse;
        }
    }
}

void CSampleAndHold::Traitement() noexcept
{
    // While nobody holds the output, the block is skipped and the noise and clock freeze. The
    // first such block clears the output and zeroes the smoothed level, so the next use fades in
    // from silence.
    if (users_.inUse == 0)
    {
        if (users_.everUsed != 0)
        {
            users_.everUsed = 0;
            NiveauLisse = 0.0f;
            std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
        }
        return;
    }

    // Only the first sample of the trigger block is read, and it acts as a level: while it stays
    // above kGateOnLevel, every block restarts the clock.
    const bool trigger = SourceTrigger != nullptr && SourceTrigger->signal[0] > kGateOnLevel;
    fillInput();

    // Frequency inputs are semitones, summed from each source's first value times its raw amount.
    // A sum of 12 doubles the clock and −12 halves it.
    if (EntreeFrequence.count >= 1)
    {
        float sum = 0.0f;
        for (int32_t e = 0; e < EntreeFrequence.count; ++e)
        {
            const stEntree& entry = EntreeFrequence.entries[static_cast<size_t>(e)];
            sum += entry.source->signal[0] * entry.amount;
        }
        FrequenceHorloge = static_cast<float>(static_cast<double>(FrequenceBase) *
                                              std::pow(kSemitoneRatio, static_cast<double>(sum)));
    }
    else
    {
        FrequenceHorloge = FrequenceBase;
    }

    users_.everUsed = 1;
    NiveauLisse += CoeffNiveau * (Niveau - NiveauLisse);
    FlushDenormalFloat(&NiveauLisse);

    // The doubling in FreqEch·2 cancels the one in FrequenceBase, so the period is in samples per
    // latch.
    const double period =
        static_cast<double>(FreqEch) * kClockPerRate / static_cast<double>(FrequenceHorloge);
    if (trigger)
    {
        // A phase one short of the period makes the first sample of this block latch.
        PhaseHorloge = period - 1.0;
    }
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        // The phase keeps the fraction left after each latch, so a non-integer period averages
        // out; at most one latch happens per sample.
        PhaseHorloge += 1.0;
        if (PhaseHorloge >= period)
        {
            PhaseHorloge -= period;
            ValeurTenue = BufferEntree[static_cast<size_t>(i)];
        }
        BufferSortie[static_cast<size_t>(i)] = ValeurTenue * NiveauLisse;
    }
}

} // namespace velto
