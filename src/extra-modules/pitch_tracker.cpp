// CPitchTracker — three-band pitch follower with zero-crossing octave correction and note snapping.
#include "extra-modules/pitch_tracker.h"

#include "dsp/constants.h"
#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"
#include "extra-modules/note_table.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velto
{

namespace
{
// Counts live trackers: the constructor increments it, the destructor decrements it, and
// instanceCount reads it.
InstanceCounter sCptInstance;

constexpr double kBlockSeconds = 0.01;     // level and amount follow in 10 ms per block
constexpr float kDefaultEstimate = 500.0f; // Hz
constexpr float kPreQ = 0.707f;
constexpr float kPreDefaultHz = 50.0f;
constexpr float kMinSmoothingMs = 0.1f;
constexpr float kGateOpen = 0.5f;        // a gate sample below this freezes the block's estimate
constexpr double kSilentTotal = 1e-8;    // band levels summing below this give no spread
constexpr float kSpreadThreshold = 0.1f; // nearly equal band levels leave the estimate alone
constexpr float kDominance = 0.8f;       // ratio index of a band that jumps the estimate instead
constexpr float kJumpDown = 0.33f;
constexpr float kJumpUp = 2.63f;
constexpr float kOctaveCheckHz = 500.0f; // a near match with the zero crossings counts only below this
constexpr float kPitchRange = 48.0f;     // semitones of an output of 1
constexpr int32_t kNoteSearch = 127;
constexpr float kMaxHold = 2.0e9f; // samples

// The zero reference's factor for an octave code.
float octaveFactor(int32_t octave) noexcept
{
    // Codes 0 and 1 both give 4, and each code above halves it, down to 0.0625 at 7; any other
    // code leaves the reference unscaled.
    switch (octave)
    {
    case 0:
    case 1:
        return 4.0f;
    case 2:
        return 2.0f;
    case 3:
        return 1.0f;
    case 4:
        return 0.5f;
    case 5:
        return 0.25f;
    case 6:
        return 0.125f;
    case 7:
        return 0.0625f;
    default:
        return 1.0f;
    }
}
} // namespace

CPitchTracker::CPitchTracker()
{
    sCptInstance.increment();
}

CPitchTracker::~CPitchTracker()
{
    sCptInstance.decrement();
}

int64_t CPitchTracker::instanceCount() noexcept
{
    return sCptInstance.value();
}

void CPitchTracker::rateConstants(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    // A zero or negative rate gives a period of 1 instead of dividing by zero.
    samplePeriod_ = sampleRate > 0.0f ? 1.0f / sampleRate : 1.0f;
    // One-pole coefficient applied once per block that settles in about 10 ms: at 48 kHz with
    // 64-sample blocks it is 1 − exp(−64/480), about 0.125.
    blockCoeff10ms_ = static_cast<float>(1.0 - std::exp(-static_cast<double>(blockLength_) /
                                                        (kBlockSeconds * static_cast<double>(sampleRate))));
    periodCoeff_ = blockCoeff10ms_;
    // Per-block glide coefficient for the frequency estimate, from the smoothing time in ms;
    // SetQualite recomputes it the same way.
    pitchCoeff_ = 1.0f - std::exp(-static_cast<float>(blockLength_) / (samplesPerMs_ * smoothingMs_));
}

void CPitchTracker::bandCoefficients(int32_t holdDivisor) noexcept
{
    for (size_t k = 0; k < 3; ++k)
    {
        // Per-sample release coefficient that grows with the band frequency: with levelTimeFactor_
        // 0.1, a 500 Hz band at 48 kHz gives 1 − exp(−500/4800), about 0.099.
        levelCoeffs_[k] = static_cast<float>(
            1.0 - std::exp(-static_cast<double>(frequencies_[k]) /
                           (static_cast<double>(sampleRate_) * static_cast<double>(levelTimeFactor_))));
        // A range reaching down to 0 Hz would make the count endless: it is capped to what an int holds.
        const float hold = sampleRate_ / (static_cast<float>(holdDivisor) * frequencies_[k]);
        // Samples a peak is held before the level may fall: 48000/(2·500) = 48 for a 500 Hz band
        // with divisor 2.
        holdCounts_[k] = hold >= 0.0f ? static_cast<int32_t>(std::min(hold, kMaxHold)) : 0;
    }
}

int32_t CPitchTracker::Init(float sampleRate, int32_t blockLength)
{
    // A block length below 1 is raised to 1, so every buffer has at least one sample.
    blockLength_ = std::max(blockLength, 1);
    smoothingMs_ = 1.0f;
    levelTimeFactor_ = 0.1f;
    // blockLength_ and smoothingMs_ must be set before this call, because both per-block
    // coefficients are computed from them.
    rateConstants(sampleRate);
    const auto n = static_cast<size_t>(blockLength_);
    out_.assign(n, 0.0f);
    initEchange(outRecord_, kTypeSortieSignal, kCadenceTrame, kFormatBipolar, out_.data());
    input_.assign(n, 0.0f);
    for (std::vector<float>& b : bands_)
        b.assign(n, 0.0f);
    level_ = levelTarget_ = 1.0f;
    semitoneRatio_ = kSemitoneBase;
    inverseSemitone_ = static_cast<float>(1.0 / kSemitoneBase);
    twoSemitonesDown_ = static_cast<float>(std::pow(kSemitoneBase, -2.0));
    minHz_ = 50.0f;
    maxHz_ = 1000.0f;
    bandQ_ = 2.0f;
    gateCheck_ = 1;
    zeroReference_ = 1.0f;

    silentBuffer_.assign(n, 0.0f);
    initEchange(silent_, kTypeSortieSignal, kCadenceSample, kFormatNone, silentBuffer_.data());
    audio_.clear(&silent_);
    gate_.clear(&silent_);
    onOff_ = inUse_ = hasRun_ = users_ = 0;

    for (CFiltrage12dB* f : {&highPass_, &lowPass_, &bandFilters_[0], &bandFilters_[1], &bandFilters_[2]})
        f->Init(sampleRate, blockLength_);
    // Intended: both pre-filters sit at the low end of the range; the bands compare levels, not absolute
    // ones.
    for (auto [filter, type] :
         {std::pair{&highPass_, kReponsePasseHaut24}, std::pair{&lowPass_, kReponsePasseBas18}})
    {
        filter->SetTypeFiltre(type);
        filter->SetTableOn(1);
        filter->SetCorrection(0);
        filter->SetActif(1);
        filter->SetParamFiltre(kPreDefaultHz, 0.0f, kPreQ);
    }

    frequencies_[1] = kDefaultEstimate;
    frequencies_[0] = frequencies_[1] * twoSemitonesDown_;
    // The lower band sits kSemitoneBase^−2 times the centre, and the upper band sits the same
    // distance in Hz above it, so the spacing is linear rather than geometric.
    frequencies_[2] = frequencies_[1] + (frequencies_[1] - frequencies_[0]);
    // Intended: Init and ChgtFreq hold a band for half a period, the tracking loop for a whole one.
    bandCoefficients(2);

    // Starting point of the nearest-note search in TraitementInterne.
    noteIndex_ = 71;
    snap_ = 1;
    // Dividing a natural log by ln(kSemitoneBase) counts steps of kSemitoneBase in a ratio, which
    // is how the output is measured.
    semitonesPerLog_ = static_cast<float>(1.0 / std::log(kSemitoneBase));
    referenceC_ = 261.62f;
    for (size_t k = 0; k < 3; ++k)
    {
        CFiltrage12dB& f = bandFilters_[k];
        f.SetTypeFiltre(kReponsePasseBande24);
        f.SetTableOn(1);
        f.SetCorrection(0);
        f.SetActif(1);
        f.SetParamFiltre(frequencies_[k], 0.0f, bandQ_);
    }
    levels_ = {};
    holdCounters_ = {};
    positiveRun_ = negativeRun_ = period_ = positiveState_ = 0;
    smoothedPeriod_ = 0.01f;
    detectionValid_ = 0;
    return 0;
}

void CPitchTracker::ChgtFreq(float sampleRate) noexcept
{
    rateConstants(sampleRate);
    bandCoefficients(2);
    for (CFiltrage12dB* f : {&highPass_, &lowPass_, &bandFilters_[0], &bandFilters_[1], &bandFilters_[2]})
        f->ChgtFreq(sampleRate);
}

void CPitchTracker::Fin() noexcept
{
    // With out_ emptied, Traitement and TraitementBuffer return at once until Init runs again.
    out_ = {};
    input_ = {};
    for (std::vector<float>& b : bands_)
        b = {};
    silentBuffer_ = {};
    outRecord_.signal = nullptr;
    silent_.signal = nullptr;
    for (CFiltrage12dB* f : {&highPass_, &lowPass_, &bandFilters_[0], &bandFilters_[1], &bandFilters_[2]})
        f->Fin();
}

void CPitchTracker::SetAlgo(float minHz, float maxHz, int32_t gateCheck) noexcept
{
    minHz_ = minHz;
    maxHz_ = maxHz;
    gateCheck_ = gateCheck;
    // Intended: the low-pass pre-filter is tuned to the minimum frequency as well.
    highPass_.SetParamFiltre(minHz, 0.0f, kPreQ);
    lowPass_.SetParamFiltre(minHz, 0.0f, kPreQ);
}

void CPitchTracker::SetQualite(float smoothingMs, float level) noexcept
{
    // A zero smoothing time would divide by zero in the coefficient, so 0.1 ms is used instead.
    smoothingMs_ = smoothingMs == 0.0f ? kMinSmoothingMs : smoothingMs;
    pitchCoeff_ = 1.0f - std::exp(-static_cast<float>(blockLength_) / (samplesPerMs_ * smoothingMs_));
    // The output level glides toward this target once per block rather than jumping to it.
    levelTarget_ = level;
}

void CPitchTracker::SetZero(float factor, int32_t octave, int32_t snap) noexcept
{
    // The output is a log of the ratio to the reference: a reference that is not a positive frequency
    // would make it infinite or NaN, so the previous one stays.
    const float reference = referenceC_ * factor * octaveFactor(octave);
    if (std::isfinite(reference) && reference > 0.0f)
        zeroReference_ = reference;
    snap_ = snap;
}

stEchangeAudio* CPitchTracker::GetStructureEchangeSortie() noexcept
{
    // Each request counts one user, and the tracker stays in use until as many releases have come
    // back.
    inUse_ = 1;
    hasRun_ = 1;
    ++users_;
    return &outRecord_;
}

void CPitchTracker::LibereStructureEchangeSortie() noexcept
{
    // A surplus release leaves the count at 0 rather than negative.
    if (--users_ <= 0)
    {
        users_ = 0;
        inUse_ = 0;
    }
}

int32_t CPitchTracker::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                        int32_t additif) noexcept
{
    if (port == kPortAudio)
        return audio_.connect(source, id, bipolaire, additif);
    if (port == kPortGate)
        return gate_.connect(source, id, bipolaire, additif);
    // An unknown port connects nothing and returns 0.
    return 0;
}

void CPitchTracker::AmountConnectionEntree(int32_t id, int32_t port, int32_t /*unused*/,
                                           float amount) noexcept
{
    if (port == kPortAudio)
        audio_.setAmount(id, amount);
    else if (port == kPortGate)
        gate_.setAmount(id, amount);
}

void CPitchTracker::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortAudio)
        audio_.disconnect(id);
    else if (port == kPortGate)
        gate_.disconnect(id);
}

void CPitchTracker::Traitement(int32_t skip) noexcept
{
    if (out_.empty())
        return;
    if (inUse_ != 0 && onOff_ != 0)
    {
        detectionValid_ = 1;
        // If any gate sample in the block is below 0.5, the estimate is frozen for this block, but
        // levels, snapping and output still update. Only the first connected gate and audio
        // entries are read.
        if (gate_.count > 0 && gateCheck_ != 0)
        {
            const float* g = gate_.entries[0].source->signal;
            if (std::any_of(g, g + blockLength_, [](float x) { return x < kGateOpen; }))
                detectionValid_ = 0;
        }
        // A skip of 1 freezes the estimate the same way.
        if (skip == 1)
            detectionValid_ = 0;
        if (audio_.count > 0)
        {
            stEntree& e = audio_.entries[0];
            // The input amount is smoothed with the 10 ms coefficient, so amount changes ramp in
            // instead of stepping.
            e.amountLisse += blockCoeff10ms_ * (e.amount - e.amountLisse);
            FlushDenormalFloat(&e.amountLisse);
            const float* source = e.source->signal;
            for (int32_t i = 0; i < blockLength_; ++i)
                input_[static_cast<size_t>(i)] = source[i] * e.amountLisse;
            TraitementInterne();
            return;
        }
    }
    // Reached when the tracker is off, unused or has no audio input. The first such block after
    // running zeroes the output, sets the level to its target and clears the band levels and hold
    // counters. Later blocks change nothing.
    if (hasRun_ != 0)
    {
        level_ = levelTarget_;
        hasRun_ = 0;
        std::fill(out_.begin(), out_.end(), 0.0f);
        levels_ = {};
        holdCounters_ = {};
    }
}

void CPitchTracker::TraitementBuffer(const float* a, const float* b) noexcept
{
    // Analyses the sum of two caller buffers instead of the connected inputs, bypassing onOff_ and
    // the gate; b may be null to use a alone.
    if (inUse_ == 0 || a == nullptr || out_.empty())
        return;
    for (int32_t i = 0; i < blockLength_; ++i)
        input_[static_cast<size_t>(i)] = b != nullptr ? a[i] + b[i] : a[i];
    detectionValid_ = 1;
    TraitementInterne();
}

float CPitchTracker::AnalyseNiveau(const float* x, float level, float coeff, int32_t* counter,
                                   int32_t holdCount, bool crossings) noexcept
{
    // The follower works on squared samples, and the square root is taken on return.
    double m = static_cast<double>(level) * static_cast<double>(level);
    for (int32_t i = 0; i < blockLength_; ++i)
    {
        const double e = static_cast<double>(x[i]) * static_cast<double>(x[i]);
        // A new peak resets the hold counter. Once holdCount samples pass without one, the level
        // relaxes toward the current energy by coeff per sample.
        if (e > m)
        {
            m = e;
            *counter = 0;
        }
        else if (++*counter > holdCount)
        {
            m += static_cast<double>(coeff) * (e - m);
            FlushDenormalDouble(&m);
        }
        if (!crossings)
            continue;
        // Zero-crossing counter, run only for the centre band: at each positive-to-negative
        // crossing, period_ is refreshed from the counts of the last positive and negative runs.
        // It persists across blocks.
        if (positiveState_ != 0)
        {
            if (x[i] >= 0.0f)
            {
                ++positiveRun_;
            }
            else
            {
                period_ = positiveRun_ + negativeRun_;
                negativeRun_ = 0;
                positiveState_ = 0;
            }
        }
        else if (x[i] < 0.0f)
        {
            ++negativeRun_;
        }
        else
        {
            positiveState_ = 1;
            positiveRun_ = 0;
        }
    }
    return static_cast<float>(std::sqrt(m));
}

void CPitchTracker::TraitementInterne() noexcept
{
    const auto n = blockLength_;
    // Both pre-filters work in place, so input_ then holds the band-limited signal that all three
    // band-passes read.
    lowPass_.Filtrage12dB(input_.data(), input_.data(), n);
    highPass_.Filtrage12dB(input_.data(), input_.data(), n);
    for (size_t k = 0; k < 3; ++k)
        bandFilters_[k].Filtrage12dB(input_.data(), bands_[k].data(), n);
    for (size_t k = 0; k < 3; ++k)
        levels_[k] = AnalyseNiveau(bands_[k].data(), levels_[k], levelCoeffs_[k], &holdCounters_[k],
                                   holdCounts_[k], k == 1);

    const float L = levels_[0];
    const float C = levels_[1];
    const float U = levels_[2];
    const float total = L + C + U;
    // The sum of pairwise level differences over the total: levels 1, 2, 1 give (0 + 1 + 1)/4 =
    // 0.5, above the 0.1 threshold, while equal levels give 0.
    const float spread = static_cast<double>(total) > kSilentTotal
                             ? (std::fabs(L - U) + std::fabs(L - C) + std::fabs(U - C)) / total
                             : 0.0f;
    float& f = frequencies_[1];
    float w = f;
    bool snapBlocked = false;
    if (spread > kSpreadThreshold && detectionValid_ != 0)
    {
        if (L > C && L > U)
        {
            // The index runs from 0.5 when L equals C to 1 when C is 0. With L = 3 and C = 1 it is
            // 0.75, so the estimate moves to the lower band. At 0.8 or above it drops to 0.33
            // times itself, and snapping is skipped for this block.
            if (0.5f * (1.0f + (L - C) / (L + C)) < kDominance)
            {
                w = frequencies_[0];
            }
            else
            {
                w = kJumpDown * f;
                snapBlocked = true;
            }
        }
        else if (C > L && C > U)
        {
            // Centre band strongest: parabolic interpolation over the three levels, scaled by the
            // band spacing. With L = 1, C = 2 and U = 0 the offset is (f − f0)/(2·(1 − 4 + 0)), a
            // sixth of the spacing downward.
            w = f + (f - frequencies_[0]) * (L - U) / (2.0f * (L - 2.0f * C + U));
        }
        else if (U > C && U > L)
        {
            if (0.5f * (1.0f + (U - C) / (U + C)) < kDominance)
            {
                w = frequencies_[2];
            }
            else
            {
                // Same dominance test for the upper band: a jump to 2.63 times the estimate, with
                // snapping skipped.
                w = kJumpUp * f;
                snapBlocked = true;
            }
        }
        // r compares the estimate with the crossing frequency, and a ratio near 1 (below 500 Hz
        // only) or near 2 adopts the crossing frequency. For example, w = 880 Hz with a smoothed
        // period of 109 samples at 48 kHz gives r ≈ 2.0, so w becomes about 440 Hz.
        if (period_ > 0)
        {
            smoothedPeriod_ += periodCoeff_ * (static_cast<float>(period_) - smoothedPeriod_);
            const float t = smoothedPeriod_ / sampleRate_;
            const float r = w * t;
            if (w < kOctaveCheckHz && r > 0.9f && r < 1.1f)
                w = 1.0f / t;
            if (r > 1.9f && r < 2.1f)
                w = 1.0f / t;
        }
        // A range given the wrong way round still bounds the estimate between its two ends.
        w = std::clamp(w, std::min(minHz_, maxHz_), std::max(minHz_, maxHz_));
        // The estimate glides toward w by pitchCoeff_. The side bands and band-pass filters are
        // then retuned around it, and the hold counts are recomputed with divisor 1.
        f += pitchCoeff_ * (w - f);
        frequencies_[0] = f * twoSemitonesDown_;
        frequencies_[2] = f + (f - frequencies_[0]);
        for (size_t k = 0; k < 3; ++k)
            bandFilters_[k].SetParamFiltre(frequencies_[k], 0.0f, bandQ_);
        bandCoefficients(1);
    }

    float a = f;
    if (snap_ != 0)
    {
        const std::array<float, 128>& notes = noteFrequencyTable();
        // Searches outward from the last matched note, above then below, for neighbouring table
        // entries that bracket a; notes outside 2..125 are skipped. The nearer entry wins, ties go
        // down, and noteIndex_ keeps it for the next block. If nothing brackets a, the last
        // matched note is used.
        float snapped = notes[static_cast<size_t>(noteIndex_)];
        for (int32_t d = 0; d < kNoteSearch; ++d)
        {
            bool found = false;
            for (const int32_t note : {noteIndex_ + d, noteIndex_ - d})
            {
                if (note <= 1 || note >= 126)
                    continue;
                const float below = notes[static_cast<size_t>(note - 1)];
                const float above = notes[static_cast<size_t>(note)];
                if (below < a && a < above)
                {
                    const bool lower = a - below <= above - a;
                    snapped = lower ? below : above;
                    noteIndex_ = lower ? note - 1 : note;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
        // After a jump, this block outputs the unsnapped estimate.
        if (!snapBlocked)
            a = snapped;
    }

    // The distance from the zero reference in steps of kSemitoneBase is divided by 48, so 48 steps
    // above gives 1 and frequencies below give negative values. It is then scaled by the smoothed
    // level.
    const float value = std::log(a / zeroReference_) * semitonesPerLog_ / kPitchRange;
    level_ += blockCoeff10ms_ * (levelTarget_ - level_);
    // The whole block carries one constant value.
    std::fill(out_.begin(), out_.end(), value * level_);
}

} // namespace velto
