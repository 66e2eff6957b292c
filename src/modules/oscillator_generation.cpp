// COscillateur — the saw and pulse automaton: modulation inputs, parameter check, frame generation with
// delayed band-limited insertion and rewind, the comparator pulse and hard sync.
#include "modules/oscillator.h"

#include "dsp/fast_math.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace velto
{

namespace
{
constexpr double kMapInitial = 0.2; // the map's value when the program loads
}

SharedRandomState COscillateur::sValeurAleatFreq{kMapInitial};

void COscillateur::resetSharedRandom() noexcept
{
    sValeurAleatFreq.advance([](double) { return kMapInitial; });
}

namespace
{

// Limits of the logistic map: the start phase uses the first pair, the per-frame drift the second.
constexpr double kMapLowStart = 1e-13;
constexpr double kMapHighStart = 0.9999999999999;
constexpr double kMapLowFrame = 1e-16;
constexpr double kMapHighFrame = 0.9999999999999999;

constexpr double kFreqMin = 0.1;         // Hz
constexpr double kFreqMax = 16000.0;     // Hz
constexpr double kFreqMaxSync = 10000.0; // Hz while hard sync is applied
constexpr double kWidthSettled = 1e-4;
constexpr float kSwitchDriftScale = 0.01f; // the switching point moves by up to 1 % of the drift depth
constexpr double kTrianglePeakLow = 0.2;   // triangle peak positions when it follows the width
constexpr double kTrianglePeakHigh = 0.8;
constexpr double kStartPhase = 0.3; // random start phase: 0.3 - 0.6 m
constexpr double kStartSpread = 0.6;
constexpr float kComparatorLimit = 0.49f;
constexpr float kComparatorDepth = 0.25f;   // an inside source reaches the comparator at a quarter
constexpr int32_t kInsideSourceLimit = 149; // source ids below this come from inside the voice
constexpr double kPulseHigh = 0.5;
constexpr double kPulseMid = 0.25;

int32_t nearest(double x) noexcept
{
    return static_cast<int32_t>(x + 0.5);
}

} // namespace

double COscillateur::advanceMap(double low, double high) noexcept
{
    const auto gain = static_cast<double>(4.0f * ParamAleat);
    return sValeurAleatFreq.advance([gain, low, high](double m)
                                    { return std::clamp(gain * m * (1.0 - m), low, high); });
}

void COscillateur::framePrologue(bool driftDecays) noexcept
{
    const double m = advanceMap(kMapLowFrame, kMapHighFrame);
    const float decayed = driftDecays ? EtatDerive - CoeffLissageTrame5ms * EtatDerive : EtatDerive;
    EtatDerive = static_cast<float>(static_cast<double>(decayed) -
                                    static_cast<double>(CoeffDerive) *
                                        (static_cast<double>(EtatDerive) - (1.0 - 2.0 * m)));
    FlushDenormalFloat(&EtatDerive);
    // The first frame starts at the frequency, and so does a glide that a frequency of no number spoiled.
    if (PremiereTrame == 1 || std::isnan(FrequenceLissee))
    {
        FrequenceLissee = Frequence;
    }
    else
    {
        FrequenceLissee -=
            CoeffLissageTrame5ms * (FrequenceLissee - Frequence * (1.0f + EtatDerive * ProfondeurDerive));
        FlushDenormalFloat(&FrequenceLissee);
    }
    FrequenceDerive = FrequenceLissee;
    TraitementModulation();
}

void COscillateur::TraitementModulation() noexcept
{
    const int32_t n = TailleTrame;
    const auto h = static_cast<size_t>(TailleHistorique);

    // Ring: audio-rate sources only.
    RingActif = 0;
    for (int32_t e = 0; e < NbrEntreeRing; ++e)
    {
        const stEntree& in = EntreeRing[static_cast<size_t>(e)];
        if (in.source->cadence != kCadenceSample)
            continue;
        for (int32_t j = 0; j < n; ++j)
        {
            const float v = in.source->signal[j] * in.amount;
            ModRing[static_cast<size_t>(j)] = RingActif == 1 ? ModRing[static_cast<size_t>(j)] + v : v;
        }
        RingActif = 1;
    }

    // Pitch, semitones.
    PitchParEchantillon = 0;
    std::copy(ModPitch.begin() + n, ModPitch.begin() + n + static_cast<std::ptrdiff_t>(h), ModPitch.begin());
    if (NbrEntreePitch < 1)
    {
        PitchLisse = 0.0f;
    }
    else
    {
        const float b = std::fabs(CretePitch);
        float c = b;
        float sum = 0.0f;
        bool f = false;
        bool written = false;
        for (int32_t e = 0; e < NbrEntreePitch; ++e)
        {
            const stEntree& in = EntreePitch[static_cast<size_t>(e)];
            if (in.source->cadence == kCadenceSample)
            {
                f = true;
                for (int32_t j = 0; j < n; ++j)
                {
                    float& slot = ModPitch[h + static_cast<size_t>(j)];
                    const float v = in.source->signal[j] * in.amount;
                    slot = written ? slot + v : v;
                    c = std::max(c, std::fabs(slot));
                }
                written = true;
                if (c - b < 1.5f)
                {
                    sum += in.source->signal[0] * in.amount;
                    f = false;
                }
            }
            else
            {
                sum += in.source->signal[0] * in.amount;
            }
            if (f)
                PitchParEchantillon = 1;
        }
        CretePitch = c;
        if (PitchParEchantillon == 1)
        {
            for (int32_t j = 0; j < n; ++j)
            {
                PitchLisse -= CoeffLissage1ms * (PitchLisse - sum);
                ModPitch[h + static_cast<size_t>(j)] += PitchLisse;
            }
        }
        else
        {
            PitchLisse -= CoeffLissageTrame1ms * (PitchLisse - sum);
        }
        FlushDenormalFloat(&PitchLisse);
        // A modulation that is no number leaves no trace once it has passed.
        if (std::isnan(PitchLisse))
            PitchLisse = 0.0f;
    }

    // Width.
    LargeurParEchantillon = 0;
    std::copy(ModLargeur.begin() + n, ModLargeur.begin() + n + static_cast<std::ptrdiff_t>(h),
              ModLargeur.begin());
    if (NbrEntreeLargeur < 1)
    {
        LargeurModLissee = 0.0f;
        return;
    }
    float sum = 0.0f;
    bool written = false;
    for (int32_t e = 0; e < NbrEntreeLargeur; ++e)
    {
        const stEntree& in = EntreeLargeur[static_cast<size_t>(e)];
        if (ModeComparateur == 1 && in.source->cadence == kCadenceSample)
        {
            const bool inside = in.idSource < kInsideSourceLimit;
            float state = EtatComparateur;
            for (int32_t j = 0; j < n; ++j)
            {
                float v;
                if (inside)
                {
                    state -= CoeffLissage01ms * (state - in.source->signal[j]);
                    v = state * kComparatorDepth;
                }
                else
                {
                    v = in.source->signal[j] * in.amount;
                }
                float& slot = ModLargeur[h + static_cast<size_t>(j)];
                slot = written ? slot + v : v;
            }
            if (inside)
            {
                FlushDenormalFloat(&state);
                EtatComparateur = state;
            }
            written = true;
        }
        else
        {
            sum += in.source->signal[0] * in.amount;
        }
    }
    LargeurModLissee -= CoeffLissageTrame1ms * (LargeurModLissee - sum);
    FlushDenormalFloat(&LargeurModLissee);
}

int32_t COscillateur::TraitementParametre() noexcept
{
    int32_t gliding = 0;
    if (PremiereTrame == 1)
    {
        LargeurLissee = LargeurCible;
    }
    else
    {
        LargeurLissee -= CoeffLissageTrame1s * (LargeurLissee - LargeurCible);
        FlushDenormalFloat(&LargeurLissee);
    }
    if (std::fabs(static_cast<double>(LargeurLissee - LargeurCible)) <= kWidthSettled)
        LargeurLissee = LargeurCible;
    else
        gliding = 1;

    bool change = false;
    const float width = std::clamp(LargeurLissee + LargeurModLissee, 0.0f, 1.0f);
    const float threshold = 0.5f + ProfondeurDerive * kSwitchDriftScale * AleatSeuil;
    if (width != LargeurCandidate || threshold != SeuilFixeCandidat)
    {
        ParametresChanges = 1;
        LargeurCandidate = width;
        SeuilFixeCandidat = threshold;
        change = true;
    }
    if (TriangleSuitLargeurDemande != TriangleSuitLargeur)
        ParametresChanges = 1;

    double f;
    if (PitchParEchantillon == 1)
    {
        const float p = ModPitch[static_cast<size_t>(TailleHistorique + IndexModulation)];
        f = static_cast<double>(FrequenceDerive) *
            COptimFunction::PowDouziemeDeuxPure(static_cast<double>(p));
    }
    else if (PitchLisse == 0.0f)
    {
        f = static_cast<double>(FrequenceDerive);
    }
    else
    {
        f = static_cast<double>(FrequenceDerive) *
            COptimFunction::PowDouziemeDeuxPure(static_cast<double>(PitchLisse));
    }
    double g = std::clamp(static_cast<double>(MultiplicateurFreq) * f, kFreqMin, highestFrequency());
    // A frequency or pitch that is no number keeps the frequency in force: it must never reach the period's
    // conversion to whole points.
    if (std::isnan(g))
        g = FrequenceCible;
    if (SynchroAppliquee != 0)
        g = std::min(g, kFreqMaxSync);
    if (g != FrequenceCible)
    {
        FrequenceChangee = 1;
        FrequenceCible = g;
        change = true;
    }
    if (SynchroAppliquee != SynchroDemandee)
        FrequenceChangee = 1;

    if (Attente == 0)
    {
        SynchroAppliquee = SynchroDemandee;
        if (change || FrequenceChangee == 1 || ParametresChanges == 1)
        {
            FrequenceChangee = 0;
            FrequenceAppliquee = FrequenceCible;
            InvFrequence = 1.0 / FrequenceAppliquee;
            ParametresChanges = 1;
            CalculParametres();
        }
    }
    return gliding + LargeurParEchantillon + PitchParEchantillon;
}

double COscillateur::highestFrequency() const noexcept
{
    // Above half the rate a line would step through more than half a cycle a sample: the automaton could no
    // longer keep its phase within the cycle. Only rates below 32 kHz bring the limit under the fixed one.
    return std::max(kFreqMin, std::min(kFreqMax, 0.5 * static_cast<double>(FreqEch)));
}

void COscillateur::applyPeriod() noexcept
{
    PeriodePoints = std::max(1, nearest(static_cast<double>(FreqSurEch) * InvFrequence));
    IncrementPhase =
        static_cast<double>(residuals_.FacteurSurEch) * (1.0 / static_cast<double>(PeriodePoints));
}

void COscillateur::CalculParametres() noexcept
{
    if (Generateur == kGenerateurMorphe)
    {
        CalculParametresVevir1();
        return;
    }
    applyPeriod();
    const double p = static_cast<double>(PeriodePoints);
    const float w = Largeur;
    const float r = SeuilFixe;

    // The random start is drawn once: a cycle ending inside the first frame must not draw it again, which
    // would jump the phase without band-limiting and reset the square lines in mid-cycle.
    const bool drawStart = PremiereTrame == 1 && startDrawn_ == 0;
    startDrawn_ = PremiereTrame;
    if (drawStart)
    {
        const double m = advanceMap(kMapLowStart, kMapHighStart);
        Phase = kStartPhase - kStartSpread * m;
        AleatSeuil = static_cast<float>(m);
        LargeurPrecedente = w;
        SeuilFixePrecedent = r;
    }

    const auto pf = static_cast<float>(PeriodePoints);
    LongueurSegment[0] = nearest(static_cast<double>(w * pf));
    LongueurSegment[1] = nearest(kTrianglePeakLow * p);
    LongueurSegment[2] = nearest(static_cast<double>(r * pf));
    LongueurSegment[3] = nearest(kTrianglePeakHigh * p);

    orderStates(w, r);
    LargeurPrecedente = w;
    SeuilFixePrecedent = r;
    for (size_t k = 0; k < 4; ++k)
        Seuils[k] = 0.5 - static_cast<double>(LongueurSegment[k]) * (1.0 / p);
    Seuils[4] = -0.5;

    sawParameters(w, r);
    triangleParameters(w, r, p);
    if (drawStart)
        startState(w, r);
    ProchainSeuil = Seuils[static_cast<size_t>(Etat)];
}

void COscillateur::orderStates(float w, float r) noexcept
{
    const auto wd = static_cast<double>(w);
    // Order of the states by the width class; a running cycle whose width crossed the switching point is
    // mapped onto the new order.
    const bool wasBelow = LargeurPrecedente < SeuilFixePrecedent;
    const bool wasBelowOrAt = LargeurPrecedente <= SeuilFixePrecedent;
    auto reorder = [this](bool toBelow)
    {
        if (toBelow)
        {
            // Back below the switching point: order 0, 2, 4.
            if (Etat == 0)
            {
                Etat = 2;
                EtatPrecedent = 0;
            }
            else if (Etat == 2)
            {
                Etat = 0;
                EtatPrecedent = 4;
            }
        }
        else
        {
            if (Etat == 0)
            {
                Etat = 2;
                EtatPrecedent = 4;
            }
            else if (Etat == 2)
            {
                Etat = 0;
                EtatPrecedent = 2;
            }
        }
    };
    if (wd < kTrianglePeakLow || r > w)
    {
        if (wd < kTrianglePeakLow && TriangleSuitLargeur == 1)
        {
            EtatSuivant[0] = 1;
            EtatSuivant[1] = 2;
        }
        else
        {
            EtatSuivant[0] = 2;
        }
        EtatSuivant[2] = 4;
        EtatSuivant[4] = 0;
        if (!wasBelow)
            reorder(true);
    }
    else if (wd < kTrianglePeakHigh)
    {
        EtatSuivant[2] = 0;
        EtatSuivant[0] = 4;
        EtatSuivant[4] = 2;
        if (wasBelow)
            reorder(false);
    }
    else
    {
        if (TriangleSuitLargeur == 1)
        {
            EtatSuivant[2] = 3;
            EtatSuivant[3] = 0;
        }
        else
        {
            EtatSuivant[2] = 0;
        }
        EtatSuivant[0] = 4;
        EtatSuivant[4] = 2;
        if (wasBelowOrAt)
            reorder(false);
    }
}

void COscillateur::sawParameters(float w, float r) noexcept
{
    const auto wd = static_cast<double>(w);
    // Saw: one falling ramp, or two split at the pulse edge when it follows the width.
    if (ScieSuitLargeur == 1)
    {
        if (w < r)
        {
            const double u = 1.0 - wd;
            CoeffScie = {0.5 - 0.25 / u, 0.5 / u, 0.25 / u, 0.5 / u, 0.25 / u, 0.5 / u};
            SautScie = 0.5 * wd / (1.0 - wd);
        }
        else
        {
            CoeffScie = {0.5 - 0.25 / wd, 0.5 / wd, 0.5 - 0.25 / wd, 0.5 / wd, 0.25 / wd, 0.5 / wd};
            SautScie = 0.5 * (1.0 - wd) / wd;
        }
    }
    else
    {
        CoeffScie = {0.25, 0.5, 0.25, 0.5, 0.25, 0.5};
        SautScie = 0.0;
    }
}

void COscillateur::triangleParameters(float w, float r, double p) noexcept
{
    const auto wd = static_cast<double>(w);
    const auto rd = static_cast<double>(r);
    // Triangle: rises to its peak (at the width, or at the switching point) and falls back.
    const double tail = static_cast<double>(residuals_.LongueurTablePoints - residuals_.OrigineTable);
    if (TriangleSuitLargeur == 1)
    {
        const double k = std::clamp(wd, kTrianglePeakLow, kTrianglePeakHigh);
        CoeffTriangle[0] = 0.25 / k;
        CoeffTriangle[1] = -0.5 / k;
        CoeffTriangle[4] = 0.25 / (1.0 - k);
        CoeffTriangle[5] = 0.5 / (1.0 - k);
        if (rd > k)
        {
            CoeffTriangle[2] = 0.25 / (1.0 - k);
            CoeffTriangle[3] = 0.5 / (1.0 - k);
        }
        else
        {
            CoeffTriangle[2] = 0.25 / k;
            CoeffTriangle[3] = -0.5 / k;
        }
        const double kp = static_cast<double>(nearest(k * p));
        PenteMontee = 0.5 * tail / kp;
        PenteDescente = -0.5 * tail / (p - kp);
    }
    else
    {
        const auto s2 = static_cast<double>(LongueurSegment[2]);
        PenteMontee = 0.5 * tail / s2;
        PenteDescente = -0.5 * tail / (p - s2);
        if (r > w)
        {
            CoeffTriangle = {0.25 / rd, -0.5 / rd, 0.25 / rd, -0.5 / rd, 0.25 / (1.0 - rd), 0.5 / (1.0 - rd)};
        }
        else
        {
            CoeffTriangle = {0.25 / (1.0 - rd), 0.5 / (1.0 - rd),  0.25 / rd,
                             -0.5 / rd,         0.25 / (1.0 - rd), 0.5 / (1.0 - rd)};
        }
    }
}

void COscillateur::startState(float w, float r) noexcept
{
    // Start state from the random phase, with the square lines as they stand at that point of the cycle.
    if (w < r)
    {
        if (Phase > Seuils[0])
        {
            Etat = 0;
            EtatPrecedent = 4;
            ValeurCarre = kPulseHigh;
            ValeurCarreFixe = kPulseHigh;
        }
        else if (Phase > Seuils[2])
        {
            Etat = 2;
            EtatPrecedent = 0;
            ValeurCarre = 0.0;
            ValeurCarreFixe = kPulseHigh;
        }
        else
        {
            Etat = 4;
            EtatPrecedent = 2;
            ValeurCarre = 0.0;
            ValeurCarreFixe = 0.0;
        }
    }
    else if (Phase > Seuils[2])
    {
        Etat = 2;
        EtatPrecedent = 4;
        ValeurCarre = kPulseHigh;
        ValeurCarreFixe = kPulseHigh;
    }
    else if (Phase > Seuils[0])
    {
        // Between the fixed-square edge and the pulse edge the pulse is still high and the fixed square
        // already low; the opposite start would leave the pulse a half step off for good.
        Etat = 0;
        EtatPrecedent = 2;
        ValeurCarre = kPulseHigh;
        ValeurCarreFixe = 0.0;
    }
    else
    {
        Etat = 4;
        EtatPrecedent = 0;
        ValeurCarre = 0.0;
        ValeurCarreFixe = 0.0;
    }
}

double COscillateur::sawAt(int32_t state, double phase) const noexcept
{
    switch (state)
    {
    case 1:
    case 4:
        return CoeffScie[4] + CoeffScie[5] * phase;
    case 2:
        return CoeffScie[2] + CoeffScie[3] * phase;
    default:
        return CoeffScie[0] + CoeffScie[1] * phase;
    }
}

double COscillateur::triangleAt(int32_t state, double phase) const noexcept
{
    switch (state)
    {
    case 0:
        if (static_cast<double>(Largeur) >= kTrianglePeakHigh)
            return CoeffTriangle[4] + CoeffTriangle[5] * phase;
        return CoeffTriangle[0] + CoeffTriangle[1] * phase;
    case 2:
        return CoeffTriangle[2] + CoeffTriangle[3] * phase;
    case 4:
        return CoeffTriangle[4] + CoeffTriangle[5] * phase;
    default:
        return CoeffTriangle[0] + CoeffTriangle[1] * phase;
    }
}

void COscillateur::lineValues() noexcept
{
    ValeurScie = sawAt(Etat, Phase);
    ValeurTriangle = triangleAt(Etat, Phase);
}

void COscillateur::step(std::vector<double>& fifo, double h, int32_t b, int32_t c) noexcept
{
    if (h != 0.0)
        insertStep(fifo.data(), MasqueFifo, IndexEcriture, residuals_, h, b, c);
}

void COscillateur::ramp(std::vector<double>& fifo, double d, int32_t b, int32_t c) noexcept
{
    if (d != 0.0)
        insertRamp(fifo.data(), MasqueFifo, IndexEcriture, residuals_, d, b, c);
}

void COscillateur::GenerationTrameEchantillonsSawSquareAutomate() noexcept
{
    IndexModulation = 0;
    framePrologue(true);
    int32_t askAgain = 1;
    for (int32_t n = 0; n < TailleTrame; ++n)
    {
        if (askAgain != 0)
        {
            askAgain = TraitementParametre();
        }
        else
        {
            n += plainSamples(TailleTrame - n);
            if (n == TailleTrame)
                break;
        }
        Phase -= IncrementPhase;
        lineValues();
        sampleMark_ = -1;
        if (SynchroAppliquee != 0)
            n -= followSync();
        // Most samples have no switching point to look for: the test of the common case stays in the loop.
        if (ModeComparateur == 1 ? Attente != 2 : Attente == 1 || (Attente == 0 && Phase <= ProchainSeuil))
            n -= ModeComparateur == 1 ? comparePulse() : detectSwitchingPoint();

        const auto w = static_cast<size_t>(IndexEcriture);
        FifoScie[w] += ValeurScie;
        FifoCarre[w] += ValeurCarre;
        FifoCarreFixe[w] += ValeurCarreFixe;
        FifoTriangle[w] += ValeurTriangle;
        storeSample(IndexEcriture);
    }
    // The random start belongs to the first generated frame only.
    PremiereTrame = 0;
}

int32_t COscillateur::plainSamples(int32_t limit) noexcept
{
    if (SynchroAppliquee != 0 || SynchroArmee != 0 || ModeComparateur == 1 || Attente != 0 ||
        regeneratedAhead_ > 0)
        return 0;
    // Each sample exactly as the general loop makes it when nothing switches: the phase steps, the lines
    // take their values, the slot gets no sync mark and the indices advance. The phase and indices stay in
    // registers until the run ends, one sample before the next switching point at the latest.
    double phase = Phase;
    int32_t w = IndexEcriture;
    double* saw = FifoScie.data();
    double* square = FifoCarre.data();
    double* fixedSquare = FifoCarreFixe.data();
    double* triangle = FifoTriangle.data();
    int32_t* top = FifoTop.data();
    int32_t k = 0;
    for (; k < limit; ++k)
    {
        const double next = phase - IncrementPhase;
        if (!(next > ProchainSeuil))
            break;
        phase = next;
        const auto slot = static_cast<size_t>(w);
        saw[slot] += sawAt(Etat, phase);
        square[slot] += ValeurCarre;
        fixedSquare[slot] += ValeurCarreFixe;
        triangle[slot] += triangleAt(Etat, phase);
        top[slot] = -1;
        w = (w + 1) & MasqueFifo;
    }
    if (k > 0)
    {
        Phase = phase;
        lineValues();
        sampleMark_ = -1;
        IndexEcriture = w;
        IndexModulation += k;
    }
    return k;
}

void COscillateur::storeSample(int32_t slot) noexcept
{
    const auto w = static_cast<size_t>(slot);
    // A regenerated slot keeps a cycle-end mark laid down earlier in this pass: an edge inserted right
    // after a cycle end (a pulse of width 0) rewinds over the mark without moving the cycle end.
    const bool regenerated = regeneratedAhead_ > 0;
    if (regenerated)
        --regeneratedAhead_;
    if (!regenerated || sampleMark_ >= 0 || FifoTop[w] < 0)
        FifoTop[w] = sampleMark_;
    IndexEcriture = (IndexEcriture + 1) & MasqueFifo;
    ++IndexModulation;
    if (SynchroArmee != 0)
        moveSyncRead(1);
    // Rewinds never reach before the modulation history.
    assert(TailleHistorique + IndexModulation >= 0 && IndexModulation <= TailleTrame);
}

int32_t COscillateur::detectSwitchingPoint() noexcept
{
    const int32_t limit = 3 * residuals_.FacteurSurEch;
    if (Attente == 0 && Phase <= ProchainSeuil)
    {
        Depassement = ProchainSeuil - Phase;
        DecalagePoints = std::clamp(
            static_cast<int32_t>(0.5 + Depassement * static_cast<double>(PeriodePoints)), -limit, limit);
        Attente = 1;
    }
    if (Attente != 1)
        return 0;
    if (++CompteurRetard <= residuals_.RetardInsertion)
        return 0;
    const bool cycleEnd = Etat == 4;
    sampleMark_ = cycleEnd ? DecalagePoints : -1;
    const int32_t k = genereDiscontinuiteSawSquare();
    if (cycleEnd && ParametresChanges == 1)
        applyCandidates();
    if (FrequenceChangee == 1)
        applyFrequency();
    return k;
}

int32_t COscillateur::comparePulse() noexcept
{
    if (Phase < -0.5)
    {
        Depassement = -0.5 - Phase;
        DecalagePoints = static_cast<int32_t>(0.5 + Depassement * static_cast<double>(PeriodePoints));
        Phase += 1.0;
        RetourCycle = 1;
    }
    const float threshold =
        std::clamp(LargeurLissee + ModLargeur[static_cast<size_t>(TailleHistorique + IndexModulation)] - 0.5f,
                   -kComparatorLimit, kComparatorLimit);
    const bool rising = ValeurCarre < kPulseMid;
    // The rising edge waits for the phase to be above the threshold: with a phase exactly on it, a falling
    // edge and a rising edge would take turns at the same sample, each rewinding over the other, forever.
    if (Attente == 0 &&
        (rising ? Phase > static_cast<double>(threshold) : Phase <= static_cast<double>(threshold)))
    {
        DecalagePoints = 0;
        Attente = 1;
    }
    if (Attente != 1)
        return 0;
    if (++CompteurRetard <= residuals_.RetardInsertion)
        return 0;
    if (RetourCycle == 1)
    {
        sampleMark_ = DecalagePoints;
        RetourCycle = 0;
    }
    const int32_t k = genereDiscontinuitePulseSynthex(DecalagePoints, rising);
    if (FrequenceChangee == 1)
        applyFrequency();
    return k;
}

void COscillateur::applyCandidates() noexcept
{
    ParametresChanges = 0;
    FrequenceChangee = 0;
    Largeur = LargeurCandidate;
    SeuilFixe = SeuilFixeCandidat;
    FrequenceAppliquee = FrequenceCible;
    InvFrequence = 1.0 / FrequenceAppliquee;
    TriangleSuitLargeur = TriangleSuitLargeurDemande;
    CalculParametres();
}

void COscillateur::applyFrequency() noexcept
{
    SynchroAppliquee = SynchroDemandee;
    FrequenceChangee = 0;
    FrequenceAppliquee = FrequenceCible;
    InvFrequence = 1.0 / FrequenceAppliquee;
    CalculParametres();
}

int32_t COscillateur::genereDiscontinuiteSawSquare() noexcept
{
    const int32_t b = DecalagePoints;
    const int32_t c = CompteurRetard;
    CompteurRetard = 0;
    switch (Etat)
    {
    case 0:
        // Intended: with the width exactly on the switching point both square edges share this point; the
        // fixed one is inserted first unless this cycle already had it.
        if (Largeur == SeuilFixe && EtatPrecedent != 2)
            DiscontinuiteEtatFixe0(b, c);
        DiscontinuiteEtat0(b, c);
        break;
    case 2:
        DiscontinuiteEtatFixe0(b, c);
        break;
    case 4:
        EtatPrecedent = 4;
        Etat = EtatSuivant[4];
        ramp(FifoTriangle, PenteMontee - PenteDescente, b, c);
        step(FifoScie, kPulseHigh, b, c);
        step(FifoCarre, kPulseHigh, b, c);
        step(FifoCarreFixe, kPulseHigh, b, c);
        ValeurCarre += kPulseHigh;
        ValeurCarreFixe += kPulseHigh;
        Phase += 1.0;
        break;
    default:
        EtatPrecedent = Etat;
        Etat = EtatSuivant[static_cast<size_t>(Etat)];
        ramp(FifoTriangle, PenteDescente - PenteMontee, b, c);
        break;
    }
    ProchainSeuil = Seuils[static_cast<size_t>(Etat)];
    return RDTSawSquare(c + 1);
}

void COscillateur::DiscontinuiteEtat0(int32_t b, int32_t c) noexcept
{
    EtatPrecedent = 0;
    Etat = EtatSuivant[0];
    const auto w = static_cast<double>(Largeur);
    if (TriangleSuitLargeur == 1 && w >= kTrianglePeakLow && w < kTrianglePeakHigh)
        ramp(FifoTriangle, PenteDescente - PenteMontee, b, c);
    step(FifoScie, SautScie, b, c);
    step(FifoCarre, -kPulseHigh, b, c);
    ValeurCarre -= kPulseHigh;
}

void COscillateur::DiscontinuiteEtatFixe0(int32_t b, int32_t c) noexcept
{
    const int32_t previous = EtatPrecedent;
    EtatPrecedent = 2;
    Etat = EtatSuivant[2];
    if (TriangleSuitLargeur == 0)
        ramp(FifoTriangle, PenteDescente - PenteMontee, b, c);
    step(FifoCarreFixe, -kPulseHigh, b, c);
    ValeurCarreFixe -= kPulseHigh;
    if (Largeur == SeuilFixe && previous != 4)
    {
        // Intended: the pulse edge of this cycle has passed already; skip its state without a second edge.
        EtatPrecedent = Etat;
        Etat = EtatSuivant[static_cast<size_t>(Etat)];
    }
}

int32_t COscillateur::genereDiscontinuitePulseSynthex(int32_t b, bool rising) noexcept
{
    const int32_t c = CompteurRetard;
    CompteurRetard = 0;
    const double h = rising ? kPulseHigh : -kPulseHigh;
    step(FifoCarre, h, b, c);
    ValeurCarre += h;
    return RDTSawSquare(c);
}

int32_t COscillateur::rewindLength(int32_t k) const noexcept
{
    // Rewinds step the phase back by the increment in force, which a leap of the pitch may have raised since
    // the samples were generated: the regenerated samples then meet the next switching point sooner, and each
    // rewind can land further back than the one before. The next sample generated after the rewind reads the
    // modulation at the rewound position + 1: the history's first value at the furthest.
    return std::clamp(k, 0, TailleHistorique + IndexModulation + 1);
}

int32_t COscillateur::RDTSawSquare(int32_t k) noexcept
{
    k = rewindLength(k);
    for (int32_t j = 0; j < k; ++j)
    {
        Phase += IncrementPhase;
        lineValues();
        IndexEcriture = (IndexEcriture - 1) & MasqueFifo;
        const auto w = static_cast<size_t>(IndexEcriture);
        FifoScie[w] -= ValeurScie;
        FifoCarre[w] -= ValeurCarre;
        FifoCarreFixe[w] -= ValeurCarreFixe;
        FifoTriangle[w] -= ValeurTriangle;
        --IndexModulation;
        if (SynchroArmee != 0)
            moveSyncRead(-1);
    }
    regeneratedAhead_ += k;
    Attente = 0;
    return k;
}

void COscillateur::moveSyncRead(int32_t step) noexcept
{
    LectureSynchro = (LectureSynchro + step) & MasqueFifo;
    sinceUsedMark_ = std::min(sinceUsedMark_ + step, kSyncDistanceCap);
}

int32_t COscillateur::followSync() noexcept
{
    RemplissageSynchro = (EcritureSynchro - LectureSynchro) & MasqueFifo;
    if (RemplissageSynchro > AvanceFifo)
        SynchroArmee = 1;
    int32_t v = AnneauSynchro[static_cast<size_t>(LectureSynchro)];
    // A mark already used is not used again while the samples around it are regenerated. Rewinds can reach
    // further back than the mark next door (with a master period under two samples they reach the marks
    // before it): no mark at or before the last one used is taken, or the slave would restart there again
    // and again without ever getting past it.
    if (v >= 0 && DernierIndexSynchro >= 0 &&
        (sinceUsedMark_ <= 0 || (sinceUsedMark_ == 1 && v == DerniereValeurSynchro)))
        v = -1;
    if (SynchroArmee == 0)
        return 0;
    if (v >= 0 && Attente == 0)
    {
        v = std::clamp(v, -residuals_.FacteurSurEch, residuals_.FacteurSurEch);
        Attente = 2;
        PhaseSynchro = Phase + static_cast<double>(v) / static_cast<double>(PeriodePoints);
        DecalagePoints = v;
        DernierIndexSynchro = LectureSynchro;
        DerniereValeurSynchro = v;
        sinceUsedMark_ = 0;
    }
    if (Attente != 2)
        return 0;
    if (++CompteurRetard <= residuals_.RetardInsertion)
        return 0;
    const int32_t k = genereSynchro(DecalagePoints, PhaseSynchro);
    if (ParametresChanges == 1)
        applyCandidates();
    return k;
}

int32_t COscillateur::genereSynchro(int32_t a, double q) noexcept
{
    return Generateur == kGenerateurMorphe ? genereSynchroVevir(a, q) : genereSynchroSawSquare(a, q);
}

int32_t COscillateur::genereSynchroSawSquare(int32_t a, double q) noexcept
{
    const int32_t c = CompteurRetard;
    CompteurRetard = 0;
    const int32_t f = residuals_.FacteurSurEch;
    a = std::clamp(a, -3 * f, 3 * f);
    const bool below = Largeur < SeuilFixe;
    const bool follows = TriangleSuitLargeur == 1;
    auto s = [&](size_t i) { return CoeffScie[i] + CoeffScie[i + 1] * q; };
    auto t = [&](size_t i) { return -(CoeffTriangle[i] + CoeffTriangle[i + 1] * q); };
    const double rise = PenteMontee - PenteDescente;

    // Jumps that bring every line from its value at q to the start of a new cycle.
    double saw = 0.0, pulse = 0.0, fixed = 0.0, triangle = 0.0, rampChange = 0.0;
    switch (Etat)
    {
    case 0:
        saw = 0.5 - s(0);
        if (below)
        {
            triangle = t(0);
        }
        else
        {
            fixed = kPulseHigh;
            triangle = follows ? t(0) : t(4);
            rampChange = rise;
        }
        break;
    case 1:
        saw = 0.5 - s(4);
        pulse = kPulseHigh;
        triangle = t(0);
        break;
    case 2:
        if (below)
        {
            saw = 0.5 - s(4);
            pulse = kPulseHigh;
            triangle = follows ? t(4) : t(0);
            rampChange = follows ? rise : 0.0;
        }
        else
        {
            saw = 0.5 - s(0);
            triangle = follows ? t(0) : t(2);
        }
        break;
    case 3:
        saw = 0.5 - s(0);
        fixed = kPulseHigh;
        triangle = follows ? t(0) : t(4);
        rampChange = follows ? 0.0 : rise;
        break;
    default:
        saw = 0.5 - s(4);
        pulse = kPulseHigh;
        fixed = kPulseHigh;
        triangle = t(4);
        rampChange = rise;
        break;
    }
    Etat = below ? 0 : 2;
    EtatPrecedent = 4;
    step(FifoScie, saw, a, c);
    step(FifoCarre, pulse, a, c);
    step(FifoCarreFixe, fixed, a, c);
    step(FifoTriangle, triangle, a, c);
    ramp(FifoTriangle, rampChange, a, c);
    ValeurCarre += pulse;
    ValeurCarreFixe += fixed;
    ProchainSeuil = Seuils[static_cast<size_t>(Etat)];
    Phase = 0.5 -
            (static_cast<double>(a) + static_cast<double>((c - 1) * f)) / static_cast<double>(PeriodePoints);
    return RDTSawSquare(c - 1);
}

} // namespace velto
