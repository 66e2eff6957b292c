// CLeMasque — the loop clock: tempo sources, transport starts and stops, tapped and detected tempo.
#include "modules/mask_sequencer.h"

#include <cmath>

namespace velto
{

namespace
{

constexpr double kSecondsPerMinute = 60.0;
constexpr double kClockPeriodLoops = 16.0;  // the tap clock wraps every 16 loops
constexpr double kLearnToleranceBpm = 40.0; // a learned beat further than this from the last one starts over
constexpr double kDetectCloseBpm = 5.0;     // confidence steps of the detected tempo
constexpr double kDetectNearBpm = 20.0;
constexpr double kDetectFarBpm = 100.0;
constexpr double kDetectMidBpm = 50.0;
constexpr int32_t kLearnIntervals = 4; // beats averaged by the tapped and detected tempo
constexpr int32_t kConfidentLevel = 4; // detection confidence from which the detected tempo holds
constexpr float kNoTempo = -1.0f;      // GetCurrentTempo when no tempo applies
constexpr double kNoBeat = -1.0;       // the beat of an interval of 0 or less

// A source counts only when both its record and that record's signal buffer are set, so a
// half-patched entry adds nothing to a sum.
bool readable(const stEntree& entry) noexcept
{
    return entry.source != nullptr && entry.source->signal != nullptr;
}

// Sum of element 0 of every readable source of a port, amounts not applied.
float sumFirstValues(const InputPort<kPortCapacity>& port) noexcept
{
    // Only element 0 of each source is read, so a trigger or gate port is sampled once per frame
    // rather than per sample.
    float sum = 0.0f;
    for (int32_t k = 0; k < port.count; ++k)
    {
        const stEntree& entry = port.entries[static_cast<size_t>(k)];
        if (readable(entry))
            sum += entry.source->signal[0];
    }
    return sum;
}

// Averages all four stored intervals in samples, including any slot not overwritten since the
// learning count was last reset.
double mean(const std::array<double, 4>& intervals) noexcept
{
    double sum = 0.0;
    for (double d : intervals)
        sum += d;
    return sum / static_cast<double>(intervals.size());
}

// Ring index over the four interval slots: 0, 1, 2, 3, then back to 0.
int32_t nextIndex(int32_t index) noexcept
{
    return index >= kLearnIntervals - 1 ? 0 : index + 1;
}

} // namespace

void CLeMasque::recomputeLoop(bool withLocators) noexcept
{
    // At 48000 Hz and 120 BPM a beat is 60 x 48000 / 120 = 24000 samples; 4 beats of 1 bar give a
    // loop of 96000 and a tap-clock period of 1,536,000 samples.
    EchParTemps = kSecondsPerMinute * static_cast<double>(FreqEch) / Tempo;
    LongueurBoucle = EchParTemps * NbrTemps * NbrMesures;
    PeriodeHorloge = kClockPeriodLoops * LongueurBoucle;
    if (withLocators)
        placeLocators();
}

// ---- tempo ----

void CLeMasque::SetRate(float rate, double factor, float hostTempo, int32_t sync) noexcept
{
    // Always switches to the fixed source; the host tempo replaces `rate` only when `sync` is set
    // and the host tempo is nonzero. With host 120 BPM, factor 2 gives 2 Hz x 2 = 240 BPM and
    // factor -2 gives 60 BPM; without sync, 2 Hz gives 120 BPM.
    TypeTempo = kTempoFixe;
    double r = static_cast<double>(rate);
    if (sync != 0 && hostTempo != 0.0f)
    {
        r = static_cast<double>(hostTempo) / kSecondsPerMinute;
        r = factor < 0.0 ? r / -factor : r * factor;
    }
    TempoFixe = kSecondsPerMinute * r;
    SetTempoInterne(kSecondsPerMinute * r);
}

void CLeMasque::SetTempoInterne(double tempo) noexcept
{
    // Every tempo source ends here: the tempo is marked valid and the loop and the locators'
    // sample positions are rebuilt from it.
    Tempo = tempo;
    TempoValide = 1;
    recomputeLoop(true);
}

void CLeMasque::SetTypeTempo(int32_t type) noexcept
{
    // Only the fixed and host types take their stored tempo at once; tap and detected keep the
    // current Tempo until learning commits one through SetTempoInterne.
    TypeTempo = type;
    if (type == kTempoFixe)
        SetTempoInterne(TempoFixe);
    else if (type == kTempoHote)
        SetTempoInterne(TempoDAW);
}

void CLeMasque::SetTempoFix(float tempo) noexcept
{
    // Stored whatever the type, so a later switch to the fixed type picks it up.
    TempoFixe = static_cast<double>(tempo);
    if (TypeTempo == kTempoFixe)
        SetTempoInterne(TempoFixe);
}

void CLeMasque::SetTempoDAW(double tempo, double position, double factor) noexcept
{
    // The factor and host tempo are stored even when another source rules; StartStop scales host
    // positions by the factor.
    FacteurPpq = factor;
    TempoDAW = tempo;
    if (TypeTempo != kTempoHote)
        return;
    const double e = EchParTemps;
    Tempo = tempo;
    TempoValide = 1;
    // The locators are placed once, after the position may have moved, rather than inside
    // recomputeLoop.
    recomputeLoop(false);
    // Intended: a host position at or past the loop position moves the loop on by one beat of the old tempo.
    if (PositionBoucle - position <= 0.0)
    {
        PositionBoucle += e;
        // Keeps the position inside the loop after the one-beat step.
        if (PositionBoucle >= LongueurBoucle)
            PositionBoucle -= LongueurBoucle;
    }
    placeLocators();
}

float CLeMasque::GetCurrentTempo() const noexcept
{
    // Fixed and host tempos are always reported; tap and detected ones only once committed.
    if (TypeTempo == kTempoHote || TypeTempo == kTempoFixe)
        return static_cast<float>(Tempo);
    if ((TypeTempo == kTempoTap || TypeTempo == kTempoDetecte) && TempoValide != 0)
        return static_cast<float>(Tempo);
    return kNoTempo;
}

float CLeMasque::GetTempsCourant() const noexcept
{
    // Position over loop length; the clamp only caps a position past the end.
    const auto fraction = static_cast<float>(PositionBoucle / LongueurBoucle);
    return fraction > 1.0f ? 1.0f : fraction;
}

// ---- transport ----

void CLeMasque::StartStop(int32_t run, double position) noexcept
{
    // A repeated run state does nothing, so the host may report its state every frame; Restart
    // sets -1 so the next call always passes.
    if (run == EtatStartStop)
        return;
    EtatStartStop = run;
    recomputeLoop(false);
    // `position` is in beats: at 48 kHz and 120 BPM with factor 1, 2 beats gives 48000 samples,
    // applied later by TraitementRedemarrageHorloge.
    PositionRedemarrage = FacteurPpq * EchParTemps * position;
    Marche = run;
    // Intended: only a stop arms the restart, so the first start after Init runs on from where the loop is.
    if (run == 0)
        DemandeRedemarrage = 1;
}

void CLeMasque::ManualStartStop(int32_t action, double beats, int32_t samples) noexcept
{
    // Only requests are set here; Marche changes at the next TraitementManualStartStop. Other
    // action values are ignored.
    if (action == kManualStart)
    {
        DemandeStart = 1;
        recomputeLoop(false);
        // At 48 kHz and 120 BPM, 1 beat plus 100 samples restarts the loop at 24100.
        PositionRedemarrage = EchParTemps * beats + static_cast<double>(samples);
    }
    else if (action == kManualStop)
    {
        DemandeStop = 1;
        PositionRedemarrage = 0.0;
    }
}

void CLeMasque::LectureTrigStartStop() noexcept
{
    // With nothing patched on port 8 the host transport stays in charge; when patched, the gate
    // drives it and restarts at position 0.
    if (EntreeStartStop.count < 1)
        return;
    StartStop(sumFirstValues(EntreeStartStop) > kGateOnLevel ? 1 : 0, 0.0);
}

void CLeMasque::TraitementManualStartStop() noexcept
{
    // The stop is handled before the start, so both requested in one frame leave the loop running
    // and restarting.
    if (DemandeStop != 0)
    {
        DemandeStop = 0;
        Marche = 0;
    }
    if (DemandeStart != 0)
    {
        DemandeStart = 0;
        Marche = 1;
        DemandeRedemarrage = 1;
    }
}

void CLeMasque::TraitementRedemarrageHorloge() noexcept
{
    // A pending restart waits through stopped frames and is applied at the first frame where
    // Marche is 1.
    if (Marche != 1 || DemandeRedemarrage != 1)
        return;
    // The locators are rebuilt too, since the tempo may have changed since the request.
    recomputeLoop(true);
    PositionBoucle = PositionRedemarrage;
    PositionRedemarrage = 0.0;
    DemandeRedemarrage = 0;
}

// ---- tempo learning ----

void CLeMasque::TapTempo() noexcept
{
    if (TypeTempo != kTempoTap)
        return;
    // Interval in samples of the shared clock HorlogeEch since the previous beat.
    const double d = HorlogeEch - DernierTap;
    DernierTap = HorlogeEch;
    IntervallesTap[static_cast<size_t>(IndexTap)] = d;
    IndexTap = nextIndex(IndexTap);
    NbrTap += 1;
    double t = kNoBeat;
    // An interval of 0 or less, such as a second tap on the same clock sample or one across the
    // clock's wrap, restarts the count at 1.
    if (d > 0.0)
    {
        t = kSecondsPerMinute * static_cast<double>(FreqEch) / d;
    }
    else
    {
        NbrTap = 1;
        TempoValide = 0;
    }
    // The first three taps only follow the instant beat. From the fourth, a beat within 40 BPM
    // commits the mean; taps every 24000 samples at 48 kHz commit 120 BPM.
    if (NbrTap < kLearnIntervals)
    {
        TempoTap = t;
    }
    else if (std::fabs(t - TempoTap) < kLearnToleranceBpm)
    {
        NbrTap = kLearnIntervals;
        const double m = mean(IntervallesTap);
        if (m > 0.0)
            TempoTap = kSecondsPerMinute * static_cast<double>(FreqEch) / m;
        SetTempoInterne(TempoTap);
        // A committed tap tempo also requests a start at beat 0, so the loop restarts on the tap.
        ManualStartStop(kManualStart, 0.0, 0);
        return;
    }
    else
    {
        TempoTap = t;
        // A beat 40 BPM or more off the last one starts counting over; the next tap raises the
        // count to 1.
        NbrTap = 0;
    }
    // Any tap that does not commit leaves the tempo invalid, so GetCurrentTempo reports -1 in tap
    // mode.
    TempoValide = 0;
}

void CLeMasque::TraitTriggTap() noexcept
{
    // Called once for each frame whose first sample on port 0 is above the gate level, so a gate
    // held high across frames counts a beat each frame.
    if (EntreeTap.count > 0 && sumFirstValues(EntreeTap) > kGateOnLevel)
        DetectTempo();
}

void CLeMasque::DetectTempo() noexcept
{
    // Unlike TapTempo this runs whatever the tempo type, and it shares DernierTap with TapTempo.
    const double d = HorlogeEch - DernierTap;
    DernierTap = HorlogeEch;
    IntervallesDetection[static_cast<size_t>(IndexDetection)] = d;
    IndexDetection = nextIndex(IndexDetection);
    NbrDetection += 1;
    double t = kNoBeat;
    if (d > 0.0)
    {
        t = kSecondsPerMinute * static_cast<double>(FreqEch) / d;
    }
    else
    {
        NbrDetection = 1;
        TempoValide = 0;
        ConfianceDetection = 0;
    }

    // Confidence never drops below 0.
    auto loseConfidence = [this](int32_t step)
    { ConfianceDetection = ConfianceDetection - step < 0 ? 0 : ConfianceDetection - step; };
    // Once confidence reaches 4, stray beats no longer replace the detected tempo or clear its
    // validity.
    auto followBeat = [this](double beat)
    {
        if (ConfianceDetection < kConfidentLevel)
        {
            TempoDetecte = beat;
            TempoValide = 0;
        }
    };

    // Until four beats have been counted since a reset, each beat only costs 1 confidence.
    if (NbrDetection < kLearnIntervals)
    {
        loseConfidence(1);
        followBeat(t);
        return;
    }
    const double deviation = std::fabs(t - TempoDetecte);
    if (deviation < kLearnToleranceBpm)
    {
        NbrDetection = kLearnIntervals;
        const double m = mean(IntervallesDetection);
        if (m > 0.0)
            TempoDetecte = kSecondsPerMinute * static_cast<double>(FreqEch) / m;
        SetTempoInterne(TempoDetecte);
        const double settled = std::fabs(t - TempoDetecte);
        // Confidence rises by 4, 2 or 1 as the beat lies under 5, under 20, or 20 BPM or more from
        // the new mean; a beat 3 BPM off takes confidence from 0 to 4 at once. It has no upper
        // bound.
        ConfianceDetection += settled < kDetectCloseBpm ? 4 : settled < kDetectNearBpm ? 2 : 1;
        return;
    }
    // Outside the tolerance, confidence drops by 4 past 100 BPM off, by 3 past 50, else by 1; a
    // beat 60 BPM off costs 3, and the count starts over.
    loseConfidence(deviation > kDetectFarBpm ? 4 : deviation > kDetectMidBpm ? 3 : 1);
    followBeat(t);
    NbrDetection = 0;
}

} // namespace velto
