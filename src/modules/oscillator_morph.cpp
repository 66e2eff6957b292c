// COscillateur — the morphing automaton: one line whose cycle is two segments shaped by the width, from a
// triangle (width 0) through a falling saw (0.25) and split ramps to pulse-like shapes (1). Each segment ends
// where its slope brings the line to its end level, a switching point of the phase; every end is band-limited
// with the same delayed step and ramp insertion and rewind as the saw and pulse automaton.
//
// The ends are tested on the phase, not on the line's value: when a cycle is shorter than the insertion delay
// the line runs on past several ends before the first is inserted, and a value test then fires on values
// carried far beyond the cycle, sending the line off its course. On the phase both tests agree in a steady
// cycle, and a line left off its levels (after a width change or a sync restart) still ends its segment on
// time, joining the next start with a band-limited step.
#include "modules/oscillator.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

// Limits of the logistic map when it draws the random start.
constexpr double kMapLowStart = 1e-13;
constexpr double kMapHighStart = 0.9999999999999;
constexpr double kStartSpread = 0.5; // random start phase: -0.5 m, in the second half of the cycle

// Width regions.
constexpr double kRegionTriangle = 0.25; // triangle to falling saw
constexpr double kRegionSplit = 0.5;     // two falling ramps
constexpr double kSplitSwap = 0.375;     // from here the ramps' start values swap
constexpr double kRegionFall = 0.625;    // falling half, then a falling tail to -0.25
constexpr double kRegionTilt = 0.75;     // falling half, then a rising tail to -0.25
constexpr double kHalf = 0.5;
constexpr double kQuarter = 0.25;
constexpr double kEighth = 0.125;
constexpr double kPulseLevel = 0.375; // the pulse-like shapes' start values, + and -

int32_t nearest(double x) noexcept
{
    return static_cast<int32_t>(x + 0.5);
}

} // namespace

void COscillateur::CalculParametresVevir1() noexcept
{
    const int32_t f = residuals_.FacteurSurEch;
    applyPeriod();
    const double p = static_cast<double>(PeriodePoints);
    const bool drawStart = PremiereTrame == 1 && startDrawn_ == 0;
    startDrawn_ = PremiereTrame;
    if (drawStart)
        Phase = -kStartSpread * advanceMap(kMapLowStart, kMapHighStart);
    Largeur = std::clamp(Largeur, 0.0f, 1.0f);
    const auto w = static_cast<double>(Largeur);

    // The region's two segments: lengths (points), start values and slopes per point.
    int32_t first = 4;
    int32_t len0 = nearest(kHalf * p);
    int32_t len1 = PeriodePoints - len0;
    double s0 = 0.0, s1 = 0.0, b0 = 0.0, b1 = 0.0;
    if (w <= kRegionTriangle)
    {
        first = 0;
        len0 = nearest((kRegionTriangle - w) * 2.0 * p);
        len1 = PeriodePoints - len0;
        const double b = kHalf / std::max(len1, 1);
        s0 = std::max(0.0, kHalf - b * len0); // rising to 0.5
        b0 = b;
        s1 = kHalf; // falling to 0
        b1 = -b;
    }
    else if (w <= kRegionSplit)
    {
        first = 2;
        const double lo = 1.0 - 2.0 * w;
        const double hi = 2.0 * w - kHalf;
        s0 = w >= kSplitSwap ? hi : lo;
        s1 = w >= kSplitSwap ? lo : hi;
        b0 = b1 = -kHalf / p;
    }
    else if (w <= kRegionFall)
    {
        s0 = kHalf; // falling to 0.25, then to -0.25
        b0 = -kQuarter / std::max(len0, 1);
        s1 = 1.0 - 2.0 * w;
        b1 = -(kQuarter + 1.0 - 2.0 * w) / std::max(len1, 1);
    }
    else if (w <= kRegionTilt)
    {
        const double d = w - kRegionFall;
        s0 = kHalf - d; // falling to 0.25, then rising to -0.25
        b0 = -(kQuarter - d) / std::max(len0, 1);
        s1 = -kQuarter - d;
        b1 = d / std::max(len1, 1);
    }
    else
    {
        len0 = nearest((2.0 * w - 1.0) * p);
        len1 = PeriodePoints - len0;
        if (len1 < f) // the rising tail lasts one sample at least
        {
            len1 = std::min(f, PeriodePoints);
            len0 = PeriodePoints - len1;
        }
        s0 = kPulseLevel; // falling to 0.25, then rising to -0.25
        b0 = -kEighth / std::max(len0, 1);
        s1 = -kPulseLevel;
        b1 = kEighth / std::max(len1, 1);
    }

    const auto a = static_cast<size_t>(first);
    const size_t b = a + 1;
    morphStart_[a] = s0;
    morphStart_[b] = s1;
    morphSlopePoint_[a] = b0;
    morphSlopePoint_[b] = b1;
    morphSlopeSample_[a] = b0 * f;
    morphSlopeSample_[b] = b1 * f;
    EtatSuivant[a] = first + 1;
    EtatSuivant[b] = first;
    Seuils[a] = kHalf - static_cast<double>(len0) / p;
    Seuils[b] = -kHalf;

    if (drawStart || (Etat != first && Etat != first + 1))
    {
        // Onto the region's states by the phase; a running line continues from where it is.
        double elapsed = 0.0; // points into the segment
        if (Phase > Seuils[a])
        {
            Etat = first;
            EtatPrecedent = first + 1;
            elapsed = (kHalf - Phase) * p;
        }
        else
        {
            Etat = first + 1;
            EtatPrecedent = first;
            elapsed = (Seuils[a] - Phase) * p;
        }
        if (drawStart)
        {
            const auto s = static_cast<size_t>(Etat);
            ValeurMorphe = morphStart_[s] + morphSlopePoint_[s] * elapsed;
        }
    }
    ProchainSeuil = Seuils[static_cast<size_t>(Etat)];
}

void COscillateur::GenerationTrameEchantillonsVevirAutomate() noexcept
{
    IndexModulation = 0;
    framePrologue(false);
    int32_t askAgain = 1;
    for (int32_t n = 0; n < TailleTrame; ++n)
    {
        if (askAgain != 0)
            askAgain = TraitementParametre();
        Phase -= IncrementPhase;
        ValeurMorphe += morphSlopeSample_[static_cast<size_t>(Etat)];
        sampleMark_ = -1;
        if (SynchroAppliquee != 0)
            n -= followSync();
        if (Attente != 2)
            n -= detectMorphEnd();
        FifoMorphe[static_cast<size_t>(IndexEcriture)] += ValeurMorphe;
        storeSample(IndexEcriture);
    }
    PremiereTrame = 0;
}

int32_t COscillateur::detectMorphEnd() noexcept
{
    const int32_t limit = 3 * residuals_.FacteurSurEch;
    const double threshold = Seuils[static_cast<size_t>(Etat)];
    if (Attente == 0 && Phase <= threshold)
    {
        const double overshoot = (threshold - Phase) * static_cast<double>(PeriodePoints);
        DecalagePoints = static_cast<int32_t>(std::min(0.5 + overshoot, static_cast<double>(limit)));
        Attente = 1;
    }
    if (Attente != 1)
        return 0;
    if (++CompteurRetard <= residuals_.RetardInsertion)
        return 0;
    const bool cycleEnd = (Etat & 1) == 1; // the second segment of a region ends the cycle
    sampleMark_ = cycleEnd ? DecalagePoints : -1;
    const int32_t k = genereDiscontinuiteVevir();
    if (cycleEnd && ParametresChanges == 1)
        applyCandidates();
    if (FrequenceChangee == 1)
        applyFrequency();
    return k;
}

int32_t COscillateur::genereDiscontinuiteVevir() noexcept
{
    const int32_t b = DecalagePoints;
    const int32_t c = CompteurRetard;
    CompteurRetard = 0;
    const auto from = static_cast<size_t>(Etat);
    const auto to = static_cast<size_t>(EtatSuivant[from]);
    // Points from the segment's end to the sample being generated, and the line's value at the end.
    const double since = static_cast<double>(b + (c - 1) * residuals_.FacteurSurEch);
    const double endValue = ValeurMorphe - morphSlopePoint_[from] * since;
    const double tail = static_cast<double>(residuals_.LongueurTablePoints - residuals_.OrigineTable);
    step(FifoMorphe, morphStart_[to] - endValue, b, c);
    ramp(FifoMorphe, (morphSlopePoint_[to] - morphSlopePoint_[from]) * tail, b, c);
    EtatPrecedent = Etat;
    Etat = EtatSuivant[from];
    ValeurMorphe = morphStart_[to] + morphSlopePoint_[to] * since;
    if ((from & 1U) == 1U)
    {
        // A new cycle: the phase restarts where the line does.
        Phase = kHalf - since / static_cast<double>(PeriodePoints);
    }
    ProchainSeuil = Seuils[to];
    return remonteeDuTempsVevir(c + 1);
}

int32_t COscillateur::genereSynchroVevir(int32_t a, double /*q*/) noexcept
{
    const int32_t c = CompteurRetard;
    CompteurRetard = 0;
    const int32_t f = residuals_.FacteurSurEch;
    a = std::clamp(a, -3 * f, 3 * f);
    const auto from = static_cast<size_t>(Etat);
    const size_t first = from & ~static_cast<size_t>(1);
    const double since = static_cast<double>(a + (c - 1) * f);
    const double atSync = ValeurMorphe - morphSlopePoint_[from] * since;
    const double tail = static_cast<double>(residuals_.LongueurTablePoints - residuals_.OrigineTable);
    step(FifoMorphe, morphStart_[first] - atSync, a, c);
    ramp(FifoMorphe, (morphSlopePoint_[first] - morphSlopePoint_[from]) * tail, a, c);
    Etat = static_cast<int32_t>(first);
    EtatPrecedent = Etat + 1;
    ValeurMorphe = morphStart_[first] + morphSlopePoint_[first] * since;
    ProchainSeuil = Seuils[first];
    Phase = kHalf - since / static_cast<double>(PeriodePoints);
    return remonteeDuTempsVevir(c - 1);
}

int32_t COscillateur::remonteeDuTempsVevir(int32_t k) noexcept
{
    k = rewindLength(k);
    const double slope = morphSlopeSample_[static_cast<size_t>(Etat)];
    for (int32_t j = 0; j < k; ++j)
    {
        Phase += IncrementPhase;
        ValeurMorphe -= slope;
        IndexEcriture = (IndexEcriture - 1) & MasqueFifo;
        FifoMorphe[static_cast<size_t>(IndexEcriture)] -= ValeurMorphe;
        --IndexModulation;
        if (SynchroArmee != 0)
            moveSyncRead(-1);
    }
    regeneratedAhead_ += k;
    Attente = 0;
    return k;
}

} // namespace velto
