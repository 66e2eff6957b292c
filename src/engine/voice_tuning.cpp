// CSem tuning — oscillator frequencies from range, coarse and fine, the three tune factors, the per-voice
// random variation and drift.
#include "engine/voice.h"

#include "dsp/shared_state.h"

#include <cassert>

namespace velto
{

namespace
{

// The voices' shared logistic-map generator.
constexpr double kAleatInitial = 0.2;
// The factor stays just under 4, so from any value inside 0..1 the next one stays below 1: at most
// 0.25 × 3.99996 ≈ 0.99999.
constexpr double kAleatFacteur = 3.99996;
// The clamps keep the value off 0 and 1. The map sends 1 to 0 and keeps 0 at 0, which would freeze
// the sequence.
constexpr double kAleatMin = 1e-13;
constexpr double kAleatMax = 0.9999999999999;
// One state at namespace scope serves every CSem, so a draw by any voice moves the sequence on for
// all of them, and the order of draws across voices decides which value each voice gets.
SharedRandomState sValeurAleat(kAleatInitial);

constexpr float kRange1Pente = 7.718f;    // range 1: 7.718 x coarse x fine - 1.8616 Hz
constexpr float kRange1Origine = 1.8616f; // Hz
constexpr int32_t kRangeOctaveMin = 2;
constexpr int32_t kRangeOctaveMax = 14;
// Ranges 2 to 14 scale the reference by a power of two counted from here: range 7 gives 0.25 and
// range 12 gives 8.
constexpr int32_t kRangeUnison = 9; // factor 1; also what an unknown range code gives
// The reference at master-tune offset 0, as the stored float 261.62 reads in double.
constexpr double kReferenceTune = 261.6199951171875;
constexpr double kLa = 440.0;               // Hz
constexpr double kVariationEchelle = 0.001; // the variation lowers the pitch by up to 0.2 % x amount
constexpr double kReglageEchelle = 0.25;    // the time, level and rate spread
constexpr float kDeriveCoefficientEchelle = 1e-4f;

void checkIndex([[maybe_unused]] int32_t index, [[maybe_unused]] int32_t count) noexcept
{
    assert(index >= 0 && index < count);
}

} // namespace

// Each draw applies one clamped step of the map to the shared state; from the initial 0.2 the step
// gives 3.99996 × 0.2 × 0.8 = 0.6399936.
double CSem::drawVoiceRandom() noexcept
{
    return sValeurAleat.advance(
        [](double r)
        {
            r = kAleatFacteur * r * (1.0 - r);
            if (r < kAleatMin)
                r = kAleatMin;
            if (r > kAleatMax)
                r = kAleatMax;
            return r;
        });
}

// Puts the shared state back to 0.2 for every voice, so the draws that follow repeat the sequence
// from its start.
void CSem::resetSharedRandom() noexcept
{
    sValeurAleat.advance([](double) { return kAleatInitial; });
}

// Range 0 takes coarse × fine as the frequency itself and range 1 a straight line in it; any other
// range multiplies the reference by fine and coarse. For range 7, coarse 1, fine 1 and reference
// 261.62, the first loop halves twice (r = 7, 8), giving 65.405 Hz.
float CSem::CalculFreqOsc(int32_t range, float fine, float coarse) const noexcept
{
    if (range == 0)
        return coarse * fine;
    if (range == 1)
        return kRange1Pente * coarse * fine - kRange1Origine;
    if (range >= kRangeOctaveMin && range <= kRangeOctaveMax)
    {
        float octave = 1.0f;
        for (int32_t r = range; r < kRangeUnison; ++r)
            octave *= 0.5f;
        for (int32_t r = kRangeUnison; r < range; ++r)
            octave *= 2.0f;
        return frequenceReference * fine * octave * coarse;
    }
    return frequenceReference * fine * coarse;
}

// Every tuning setter ends here, so the range/coarse/fine result is always multiplied by the
// current variation, general and layer factors together. osc must be below kNbrOscillateurs;
// checkIndex only asserts this in builds without NDEBUG.
void CSem::ProgrammeOscillateurFreq(int32_t osc) noexcept
{
    checkIndex(osc, kNbrOscillateurs);
    const auto i = static_cast<size_t>(osc);
    const float f = CalculFreqOsc(rangeOsc[i], fineOsc[i], coarseOsc[i]);
    oscillateurs_[i].SetFrequence(f * facteurVariation * tuneGeneral * tuneLayer);
}

void CSem::OscillateurRange(int32_t osc, int32_t range) noexcept
{
    checkIndex(osc, kNbrOscillateurs);
    rangeOsc[static_cast<size_t>(osc)] = range;
    ProgrammeOscillateurFreq(osc);
}

void CSem::OscillateurCoarseTune(int32_t osc, float coarse) noexcept
{
    checkIndex(osc, kNbrOscillateurs);
    coarseOsc[static_cast<size_t>(osc)] = coarse;
    ProgrammeOscillateurFreq(osc);
}

void CSem::OscillateurFineTune(int32_t osc, float fine) noexcept
{
    checkIndex(osc, kNbrOscillateurs);
    fineOsc[static_cast<size_t>(osc)] = fine;
    ProgrammeOscillateurFreq(osc);
}

void CSem::filterTunes(float tune) noexcept
{
    filtreDynamique_.SetTune(tune);
    filtreDynamique12db_.SetTune(tune);
}

void CSem::TuneGeneral(float tune, float offset) noexcept
{
    tuneGeneral = tune;
    // The offset is subtracted from 440 Hz, and the reference is scaled by the same ratio: an
    // offset of 4.4 gives 261.62 × 435.6 / 440 ≈ 259.0.
    frequenceReference = static_cast<float>(kReferenceTune * (kLa - static_cast<double>(offset)) / kLa);
    // Only oscillators 0 and 1 are reprogrammed; the filters get the new tune times the current
    // variation.
    ProgrammeOscillateurFreq(0);
    ProgrammeOscillateurFreq(1);
    filterTunes(tune * facteurVariation);
}

void CSem::TuneLayer(float tune) noexcept
{
    tuneLayer = tune;
    ProgrammeOscillateurFreq(0);
    ProgrammeOscillateurFreq(1);
    filterTunes(tune * facteurVariation);
}

void CSem::VariationReglageSEM(float amount) noexcept
{
    const double r = drawVoiceRandom();
    // The first draw sets the pitch factor to 1 − 0.002 × r × amount: r 0.5 and amount 1 give
    // 0.999, so a positive amount only lowers the pitch.
    facteurVariation = static_cast<float>(1.0 + (-2.0 * r) * kVariationEchelle * static_cast<double>(amount));
    ProgrammeOscillateurFreq(0);
    ProgrammeOscillateurFreq(1);
    filterTunes(tuneGeneral * tuneLayer * facteurVariation);
    filtreFormant_.SetVariation(facteurVariation);

    // The second draw, the next value of the shared sequence, sets the spread. With r2 0.6 and
    // amount 3, spread is −3.6 and s is −0.9, so envelopes and LFOs get −0.9 while the VCAs, after
    // truncation, get 0.
    const double r2 = drawVoiceRandom();
    const float spread = static_cast<float>(-2.0 * r2) * amount;
    const double s = static_cast<double>(spread) * kReglageEchelle;
    const auto sFloat = static_cast<float>(s);
    const auto sInt = static_cast<int32_t>(s); // truncates toward zero
    for (CEnveloppe& e : enveloppes_)
        e.SetReglage(sFloat);
    for (CVca1& v : vca1_)
        v.SetReglage(sInt);
    for (CVca3& v : vca3_)
        v.SetReglage(sInt);
    for (CLfo& l : lfos_)
        l.SetReglage(sFloat);
}

void CSem::DetuneVoie(float amount) noexcept
{
    // Each oscillator gets the amount and, as its drift coefficient, 1e-4 of it: an amount of 50
    // gives 0.005.
    for (COscillateur& o : oscillateurs_)
        o.DeTuneFreq(amount, amount * kDeriveCoefficientEchelle);
}

} // namespace velto
