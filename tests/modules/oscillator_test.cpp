// COscillateur: lifecycle, waveform automaton, comparator, clamps, sync, ring modulation, state and real-time
// safety, measured on rendered output.
#include "modules/oscillator.h"

#include "support/allocation_counter.h"
#include "support/case_names.h"
#include "support/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

namespace velto
{
namespace
{

constexpr float kRate = 44100.0f;
constexpr int32_t kFrame = 44;

/// A patch source of our own: one record over one frame buffer.
struct Source
{
    std::vector<float> buffer = std::vector<float>(kFrame, 0.0f);
    stEchangeAudio record{};
    explicit Source(int32_t cadence, int32_t type = kTypeSortieSignal)
    {
        initEchange(record, type, cadence, kFormatNone, buffer.data());
    }
    void fill(float v) { std::fill(buffer.begin(), buffer.end(), v); }
};

/// An initialised oscillator without drift, the pulse width following as the engine sets it.
std::unique_ptr<COscillateur> makeOscillator(float frequency, float rate = kRate)
{
    auto o = std::make_unique<COscillateur>();
    EXPECT_EQ(o->Init(rate, 1, nullptr), 0);
    o->DeTuneFreq(0.0f, 0.0f);
    o->SetWidth(0.0f, 1, 1);
    o->SetFrequence(frequency);
    return o;
}

/// Fetches an own output at level 1.
const stEchangeAudio* own(COscillateur& o, int32_t output)
{
    o.SetLevel(1.0f, output);
    return o.GetStructureEchangeSortie(output);
}

void append(std::vector<float>& out, const stEchangeAudio* record)
{
    out.insert(out.end(), record->signal, record->signal + kFrame);
}

std::vector<float> render(COscillateur& o, const stEchangeAudio* record, int32_t frames)
{
    std::vector<float> out;
    for (int32_t f = 0; f < frames; ++f)
    {
        o.Traitement();
        append(out, record);
    }
    return out;
}

int32_t countMarks(COscillateur& o, const stEchangeAudio* top, int32_t frames)
{
    int32_t marks = 0;
    for (int32_t f = 0; f < frames; ++f)
    {
        o.Traitement();
        marks += static_cast<int32_t>(
            std::count_if(top->reserve1, top->reserve1 + kFrame, [](int32_t m) { return m >= 0; }));
    }
    return marks;
}

int32_t risingZeroCrossings(const std::vector<float>& x)
{
    int32_t n = 0;
    for (size_t i = 1; i < x.size(); ++i)
        n += x[i - 1] <= 0.0f && x[i] > 0.0f ? 1 : 0;
    return n;
}

double dutyCycle(const std::vector<float>& x)
{
    return static_cast<double>(std::count_if(x.begin(), x.end(), [](float v) { return v > 0.0f; })) /
           static_cast<double>(x.size());
}

// ---------------------------------------------------------------------------------------------------------------

TEST(COscillateur, IsOffUntilAnOutputIsHeldAndRecordsCarryTheirKinds)
{
    auto o = makeOscillator(440.0f);
    EXPECT_EQ(o->OnOff(), 0);
    EXPECT_EQ(o->GetNbrEchTraitement(), kFrame);

    EXPECT_EQ(o->GetStructureEchangeSortie(7), nullptr); // not an output, still a holder
    EXPECT_EQ(o->OnOff(), 1);
    const stEchangeAudio* top = o->GetStructureEchangeSortie(COscillateur::kSortieTop);
    EXPECT_EQ(top->typeSortie, kTypeSortieSync);
    EXPECT_EQ(top->signal, nullptr);
    ASSERT_NE(top->reserve1, nullptr);
    EXPECT_EQ(top->reserve1[0], COscillateur::kNoMarkReset);
    for (int32_t n : {0, 1, 2, 3, 4, 5, 15})
    {
        const stEchangeAudio* r = o->GetStructureEchangeSortie(n);
        ASSERT_NE(r, nullptr) << n;
        EXPECT_EQ(r->typeSortie, kTypeSortieSignal);
        EXPECT_EQ(r->cadence, kCadenceSample);
        EXPECT_NE(r->signal, nullptr);
        EXPECT_EQ(r->reserve1, nullptr);
    }
    for (int32_t n : {7, 6, 0, 1, 2, 3, 4, 5})
        o->LibereStructureEchangeSortie(n);
    EXPECT_EQ(o->OnOff(), 1);
    o->LibereStructureEchangeSortie(15);
    EXPECT_EQ(o->OnOff(), 0);
    o->LibereStructureEchangeSortie(15); // more releases than hand-outs
    EXPECT_EQ(o->OnOff(), 0);
}

TEST(COscillateur, SyncOutputTakenAgainCarriesNoSpuriousMarks)
{
    auto o = makeOscillator(100.0f); // one cycle end in about 10 frames
    o->GetStructureEchangeSortie(COscillateur::kSortieMix);
    const stEchangeAudio* top = o->GetStructureEchangeSortie(COscillateur::kSortieTop);
    o->Actif(1);
    countMarks(*o, top, 5);
    o->LibereStructureEchangeSortie(COscillateur::kSortieTop);
    EXPECT_EQ(top->reserve1[0], COscillateur::kNoMarkReset);
    o->Traitement(); // the marks ahead are dropped
    top = o->GetStructureEchangeSortie(COscillateur::kSortieTop);
    EXPECT_LE(countMarks(*o, top, 2), 1);
}

TEST(COscillateur, FirstActiveFrameOutputsAPrimedFrameAndSineStaysSilent)
{
    auto o = makeOscillator(440.0f);
    o->SetFormeOnde(1, 0, 0, 0, 1, 0);
    const stEchangeAudio* mix = o->GetStructureEchangeSortie(COscillateur::kSortieMix);
    const stEchangeAudio* sine = own(*o, COscillateur::kSortieSinus);
    o->Traitement(); // not active yet: nothing rendered
    EXPECT_TRUE(std::all_of(mix->signal, mix->signal + kFrame, [](float v) { return v == 0.0f; }));
    o->Actif(1);
    const std::vector<float> out = render(*o, mix, 10);
    EXPECT_GT(*std::max_element(out.begin(), out.begin() + kFrame), 0.1f);
    EXPECT_TRUE(std::all_of(sine->signal, sine->signal + kFrame, [](float v) { return v == 0.0f; }));
}

float peak(const stEchangeAudio* record)
{
    float m = 0.0f;
    for (int32_t i = 0; i < kFrame; ++i)
        m = std::max(m, std::fabs(record->signal[i]));
    return m;
}

TEST(COscillateur, MixLevelsJumpBeforeActivationGlideAfterAndStoppedLinesClearTheMix)
{
    auto o = makeOscillator(441.0f);
    o->SetFormeOnde(0, 0, 0, 1, 0, 0);
    o->SetFormeOnde(1, 0, 0, 0, 0, 0); // inactive: the saw is in at once, the triangle out at once
    const stEchangeAudio* mix = o->GetStructureEchangeSortie(COscillateur::kSortieMix);
    o->Actif(1);
    float first = 0.0f;
    for (int32_t f = 0; f < 3; ++f) // a cycle and more
    {
        o->Traitement();
        first = std::max(first, peak(mix));
    }
    EXPECT_GT(first, 0.45f);

    o->SetFormeOnde(0, 0, 0, 0, 0, 0); // active: the saw fades over some 50 ms
    int32_t framesToSilence = 0;
    for (; framesToSilence < 1000 && peak(mix) > 0.0f; ++framesToSilence)
        o->Traitement();
    EXPECT_GT(framesToSilence, 150); // 50 ms x ln(100) is about 230 ms, some 230 frames
    EXPECT_LT(framesToSilence, 300);
    o->Traitement();
    EXPECT_EQ(peak(mix), 0.0f);
}

TEST(COscillateur, SawFundamentalMatchesTheSetFrequency)
{
    auto o = makeOscillator(440.0f);
    const stEchangeAudio* saw = own(*o, COscillateur::kSortieScie);
    o->Actif(1);
    const std::vector<float> x = render(*o, saw, 1010); // a little over one second
    // Falling zero crossings (mid-cycle, where the saw is a straight line), interpolated.
    std::vector<double> t;
    for (size_t i = 1000; i + 1 < x.size(); ++i)
        if (x[i] > 0.0f && x[i + 1] <= 0.0f)
            t.push_back(static_cast<double>(i) + static_cast<double>(x[i] / (x[i] - x[i + 1])));
    ASSERT_GT(t.size(), 400u);
    const double frequency =
        static_cast<double>(kRate) * static_cast<double>(t.size() - 1) / (t.back() - t.front());
    EXPECT_NEAR(frequency, 440.0, 440.0 * 0.0005);
}

using test::fft;

void expectFewAliases(int32_t generator, float width, int32_t output);

struct AliasCase
{
    const char* name;
    int32_t generator;
    float width;
    int32_t output;
};

TEST(COscillateur, HighSawAliasesAtLeast40DbBelowItsFundamental)
{
    // The morphing line at width 0.25 is a falling saw; at 0.7 its segments end by level and by phase.
    const AliasCase cases[] = {
        {"saw", COscillateur::kGenerateurScieCarre, 0.0f, COscillateur::kSortieScie},
        {"morphing saw", COscillateur::kGenerateurMorphe, 0.25f, COscillateur::kSortieMorphe},
        {"morphing split ramps", COscillateur::kGenerateurMorphe, 0.7f, COscillateur::kSortieMorphe},
    };
    for (const AliasCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectFewAliases(c.generator, c.width, c.output);
    }
}

void expectFewAliases(int32_t generator, float width, int32_t output)
{
    constexpr double kFundamental = 5000.0;
    constexpr size_t kN = 8192;
    auto o = makeOscillator(static_cast<float>(kFundamental));
    o->selectGenerator(generator);
    o->SetWidth(width, 1, 1);
    const stEchangeAudio* saw = own(*o, output);
    o->Actif(1);
    const std::vector<float> x = render(*o, saw, 220);
    std::vector<std::complex<double>> a(kN);
    for (size_t i = 0; i < kN; ++i)
    {
        // Blackman-Harris window: side lobes far below the level measured.
        const double p = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(kN);
        const double w =
            0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        a[i] = w * static_cast<double>(x[x.size() - kN + i]);
    }
    fft(a);
    const double binHz = static_cast<double>(kRate) / kN;
    double fundamental = 0.0;
    double alias = 0.0;
    for (size_t b = 6; b < kN / 2; ++b)
    {
        const double hz = static_cast<double>(b) * binHz;
        const double m = std::abs(a[b]);
        const double harmonic = std::round(hz / kFundamental);
        const bool nearHarmonic = harmonic >= 1.0 && std::fabs(hz - harmonic * kFundamental) < 8.0 * binHz;
        if (nearHarmonic && harmonic == 1.0)
            fundamental = std::max(fundamental, m);
        else if (!nearHarmonic)
            alias = std::max(alias, m);
    }
    ASSERT_GT(fundamental, 0.0);
    EXPECT_LT(20.0 * std::log10(alias / fundamental), -40.0);
}

struct WidthCase
{
    float width;
    double duty; // share of the cycle the pulse is high
};

TEST(COscillateur, PulseHasOneEdgePairPerCycleAtItsWidth)
{
    // 441 Hz: a cycle of 100 samples. 0.5 is exactly the fixed square's switching point without drift.
    const WidthCase cases[] = {{0.1f, 0.1}, {0.2f, 0.2}, {0.3f, 0.3}, {0.5f, 0.5}, {0.7f, 0.7}, {0.9f, 0.9}};
    for (const WidthCase& c : cases)
    {
        SCOPED_TRACE(c.width);
        auto o = makeOscillator(441.0f);
        o->SetWidth(c.width, 0, 1);
        const stEchangeAudio* pulse = own(*o, COscillateur::kSortieCarre);
        o->Actif(1);
        std::vector<float> x = render(*o, pulse, 150);
        x.erase(x.begin(), x.begin() + 50 * kFrame); // the first cycle runs at the initial width
        EXPECT_NEAR(dutyCycle(x), c.duty, 0.02);
        EXPECT_NEAR(risingZeroCrossings(x), static_cast<int32_t>(x.size() / 100), 1);
        EXPECT_LT(*std::max_element(x.begin(), x.end()), 0.6f);
        EXPECT_GT(*std::min_element(x.begin(), x.end()), -0.6f);
    }
}

TEST(COscillateur, WidthCrossingTheSwitchingPointAddsNoSpuriousEdge)
{
    for (auto [from, to] : {std::pair{0.3f, 0.7f}, std::pair{0.8f, 0.2f}, std::pair{0.45f, 0.55f}})
    {
        SCOPED_TRACE(from);
        auto o = makeOscillator(441.0f);
        o->SetWidth(from, 1, 1);
        const stEchangeAudio* pulse = own(*o, COscillateur::kSortieCarre);
        const stEchangeAudio* saw = own(*o, COscillateur::kSortieScie);
        o->Actif(1);
        render(*o, pulse, 20);
        std::vector<float> p, s;
        for (int32_t f = 0; f < 200; ++f)
        {
            if (f == 30)
                o->SetWidth(to, 1, 1);
            o->Traitement();
            append(p, pulse);
            append(s, saw);
        }
        EXPECT_NEAR(risingZeroCrossings(p), static_cast<int32_t>(p.size() / 100), 1);
        EXPECT_LT(*std::max_element(p.begin(), p.end()), 0.6f);
        EXPECT_GT(*std::min_element(p.begin(), p.end()), -0.6f);
        EXPECT_LT(*std::max_element(s.begin(), s.end()), 0.6f);
        EXPECT_GT(*std::min_element(s.begin(), s.end()), -0.6f);
    }
}

TEST(COscillateur, FirstFrameDrawsItsRandomStartOnce)
{
    // At 4410 Hz the first cycle ends inside the first frame and applies the wide width there; the start
    // phase and the square lines drawn at the start must stay, or the pulse is left a half step off.
    for (int32_t start = 0; start < 30; ++start)
    {
        SCOPED_TRACE(start);
        auto o = makeOscillator(4410.0f);
        o->SetWidth(0.7f, 0, 1);
        const stEchangeAudio* pulse = own(*o, COscillateur::kSortieCarre);
        o->Actif(1);
        const std::vector<float> x = render(*o, pulse, 20);
        EXPECT_LT(*std::max_element(x.begin(), x.end()), 0.75f);
        EXPECT_GT(*std::min_element(x.begin(), x.end()), -0.75f);
    }
}

struct ComparatorCase
{
    const char* name;
    float width;
    int32_t cadence; // of the width source; 0: no source
    int32_t id;      // ids below 149 come from inside the voice
    float amount;
    double duty; // share of the cycle the pulse is high
};

TEST(COscillateur, ComparatorPulseIsHighForOneMinusTheWidthAndItsModulation)
{
    // A source inside the voice reaches the comparator low-passed and at a quarter, whatever its amount; one
    // from outside at its amount; a per-frame source only moves the width candidate, not the comparator.
    const ComparatorCase cases[] = {
        {"width 0.25", 0.25f, 0, 0, 0.0f, 0.75},
        {"width 0.6", 0.6f, 0, 0, 0.0f, 0.4},
        {"inside source, amount 0.45", 0.25f, kCadenceSample, 5, 0.45f, 0.5},
        {"inside source, amount 1", 0.25f, kCadenceSample, 5, 1.0f, 0.5},
        {"outside source", 0.25f, kCadenceSample, 200, 0.45f, 0.3},
        {"per-frame source", 0.25f, kCadenceTrame, 5, 0.2f, 0.75},
    };
    for (const ComparatorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto o = makeOscillator(441.0f);
        o->SetMode(1);
        o->SetWidth(c.width, 1, 1);
        o->SetFormeOnde(0, 1, 0, 0, 0, 0);
        Source width(c.cadence == 0 ? kCadenceSample : c.cadence);
        width.fill(1.0f);
        if (c.cadence != 0)
        {
            o->ConnectionEntree(COscillateur::kEntreeLargeur, &width.record, c.id, 0, 0);
            o->AmountConnectionEntree(c.id, COscillateur::kEntreeLargeur, 0, c.amount);
        }
        const stEchangeAudio* pulse = own(*o, COscillateur::kSortieCarre);
        o->Actif(1);
        std::vector<float> x = render(*o, pulse, 120);
        x.erase(x.begin(), x.begin() + 20 * kFrame);
        EXPECT_NEAR(dutyCycle(x), c.duty, 0.02);
        EXPECT_NEAR(risingZeroCrossings(x), static_cast<int32_t>(x.size() / 100), 1);
    }
}

struct FrequencyCase
{
    float hz;
    float pitch; // semitones on input 8, from a per-frame source
    int32_t sync;
    double expected;
};

TEST(COscillateur, CycleRateFollowsPitchAndIsClamped)
{
    const FrequencyCase cases[] = {
        {440.0f, 0.0f, 0, 440.0},     {440.0f, 12.0f, 0, 880.0},    {20000.0f, 0.0f, 0, 16000.0},
        {12000.0f, 0.0f, 1, 10000.0}, {8000.0f, 12.0f, 1, 10000.0}, {8000.0f, 12.0f, 0, 16000.0},
        {5000.0f, 0.0f, 1, 5000.0},
    };
    for (const FrequencyCase& c : cases)
    {
        SCOPED_TRACE(c.hz + c.pitch + static_cast<float>(c.sync));
        auto o = makeOscillator(c.hz);
        Source pitch(kCadenceTrame);
        pitch.fill(c.pitch);
        o->ConnectionEntree(COscillateur::kEntreePitch, &pitch.record, 1, 0, 0);
        o->AmountConnectionEntree(1, COscillateur::kEntreePitch, 0, 1.0f);
        o->SetSynchro(c.sync);
        const stEchangeAudio* top = o->GetStructureEchangeSortie(COscillateur::kSortieTop);
        o->Actif(1);
        countMarks(*o, top, 50);     // pitch glide settles
        const int32_t frames = 1002; // 1 s
        const double measured = countMarks(*o, top, frames) * static_cast<double>(kRate) / (frames * kFrame);
        EXPECT_NEAR(measured, c.expected, c.expected * 0.001 + 2.0);
    }
}

/// Maximum distance between a signal and itself one period later.
double periodicError(const std::vector<float>& x, size_t period)
{
    double e = 0.0;
    for (size_t i = 0; i + period < x.size(); ++i)
        e = std::max(e, static_cast<double>(std::fabs(x[i] - x[i + period])));
    return e;
}

TEST(COscillateur, HardSyncRestartsTheSlaveAtEveryMasterCycle)
{
    constexpr size_t kMasterPeriod = 210; // 210 Hz at 44.1 kHz
    struct SyncCase
    {
        const char* name;
        float masterWidth; // a width of 0 puts the master's pulse edge on its cycle end
        int32_t sync;
        bool syncRecord; // patch the master's sync output, or its ordinary mix output
        bool periodic;
    };
    const SyncCase cases[] = {
        {"sync on", 0.4f, 1, true, true},
        {"sync on, master width 0", 0.0f, 1, true, true},
        {"sync off", 0.4f, 0, true, false},
        {"ordinary record refused", 0.4f, 1, false, false},
    };
    for (const SyncCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto master = makeOscillator(210.0f);
        auto slave = makeOscillator(555.0f);
        master->SetWidth(c.masterWidth, 1, 1);
        master->SetFormeOnde(1, 0, 0, 0, 0, 0);
        stEchangeAudio* mix = master->GetStructureEchangeSortie(COscillateur::kSortieMix);
        stEchangeAudio* top = master->GetStructureEchangeSortie(COscillateur::kSortieTop);
        slave->ConnectionEntree(COscillateur::kEntreeSynchro, c.syncRecord ? top : mix, 12, 0, 0);
        slave->SetSynchro(c.sync);
        const stEchangeAudio* saw = own(*slave, COscillateur::kSortieScie);
        const stEchangeAudio* triangle = own(*slave, COscillateur::kSortieTriangle);
        master->Actif(1);
        slave->Actif(1);
        std::vector<float> s, t;
        for (int32_t f = 0; f < 80; ++f)
        {
            master->Traitement();
            slave->Traitement();
            if (f >= 40)
            {
                append(s, saw);
                append(t, triangle);
            }
        }
        if (c.periodic)
        {
            EXPECT_LT(periodicError(s, kMasterPeriod), 1e-3);
            EXPECT_LT(periodicError(t, kMasterPeriod), 1e-3);
        }
        else
        {
            EXPECT_GT(periodicError(s, kMasterPeriod), 0.1);
        }
    }
}

TEST(COscillateur, RingModulationByAConstantOneLeavesTheMixUnchanged)
{
    for (float carrier : {1.0f, 0.0f})
    {
        SCOPED_TRACE(carrier);
        auto o = makeOscillator(700.0f);
        o->SetFormeOnde(1, 0, 0, 0, 0, 0);
        Source ring(kCadenceSample);
        ring.fill(carrier);
        o->ConnectionEntree(COscillateur::kEntreeRing, &ring.record, 3, 0, 0);
        o->AmountConnectionEntree(3, COscillateur::kEntreeRing, 0, 1.0f);
        const stEchangeAudio* mix = o->GetStructureEchangeSortie(COscillateur::kSortieMix);
        const stEchangeAudio* saw = own(*o, COscillateur::kSortieScie);
        o->Actif(1);
        double error = 0.0;
        for (int32_t f = 0; f < 60; ++f)
        {
            o->Traitement();
            for (int32_t i = 0; f >= 5 && i < kFrame; ++i)
                error = std::max(error, static_cast<double>(std::fabs(mix->signal[i] - saw->signal[i])));
        }
        if (carrier == 1.0f)
            EXPECT_LT(error, 1e-5);
        else
            EXPECT_GT(error, 0.05); // only the unmodulated band passes
    }
}

/// The engine's patch of one oscillator with every line and output in use.
struct Rendered
{
    std::vector<std::vector<float>> outputs;
};

void configure(COscillateur& o)
{
    o.SetFrequence(523.25f);
    o.SetWidth(0.3f, 1, 1);
    o.SetFormeOnde(1, 1, 1, 1, 0, 0);
}

constexpr int32_t kStateOutputs[] = {0, 2, 3, 4, 5, 15};

void expectRestartLikeFresh(int32_t generator, int32_t table);

struct StateCase
{
    const char* name;
    int32_t generator;
    int32_t table;
};

Rendered renderPoisoned(COscillateur& o, const std::vector<const stEchangeAudio*>& records, int32_t frames)
{
    Rendered r;
    r.outputs.assign(records.size(), {});
    for (int32_t f = 0; f < frames; ++f)
    {
        for (const stEchangeAudio* rec : records)
            std::fill(rec->signal, rec->signal + kFrame, std::numeric_limits<float>::quiet_NaN());
        o.Traitement();
        for (size_t k = 0; k < records.size(); ++k)
            append(r.outputs[k], records[k]);
    }
    return r;
}

TEST(COscillateur, ReInitialisationRendersLikeAFreshOscillator)
{
    const StateCase cases[] = {{"saw and pulse", COscillateur::kGenerateurScieCarre, 0},
                               {"morphing", COscillateur::kGenerateurMorphe, 0},
                               {"wavetable", COscillateur::kGenerateurScieCarre, 1}};
    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectRestartLikeFresh(c.generator, c.table);
    }
}

void expectRestartLikeFresh(int32_t generator, int32_t table)
{
    auto used = makeOscillator(300.0f);
    used->selectGenerator(generator);
    used->SetOscillateurTable(table);
    std::vector<const stEchangeAudio*> usedRecords;
    for (int32_t n : kStateOutputs)
        usedRecords.push_back(own(*used, n));
    used->SetFormeOnde(0, 1, 0, 1, 0, 0);
    used->SetWidth(0.85f, 0, 0);
    used->Actif(1);
    renderPoisoned(*used, usedRecords, 40);
    configure(*used);
    // Output levels are settings, kept by a restart: let their glides end first.
    renderPoisoned(*used, usedRecords, 300);
    used->ReInitialisation();
    used->Actif(1);

    auto fresh = makeOscillator(300.0f);
    fresh->selectGenerator(generator);
    fresh->SetOscillateurTable(table);
    std::vector<const stEchangeAudio*> freshRecords;
    for (int32_t n : kStateOutputs)
        freshRecords.push_back(own(*fresh, n));
    configure(*fresh);
    fresh->Actif(1);

    COscillateur::resetSharedRandom();
    const Rendered a = renderPoisoned(*used, usedRecords, 30);
    COscillateur::resetSharedRandom();
    const Rendered b = renderPoisoned(*fresh, freshRecords, 30);
    for (size_t k = 0; k < a.outputs.size(); ++k)
        EXPECT_EQ(a.outputs[k], b.outputs[k]) << "output " << kStateOutputs[k];
}

TEST(COscillateur, FramesAllocateNothing)
{
    auto master = makeOscillator(330.0f);
    auto slave = makeOscillator(1234.0f);
    master->SetFormeOnde(1, 1, 1, 1, 0, 0);
    slave->SetFormeOnde(1, 1, 1, 1, 0, 0);
    stEchangeAudio* mix = master->GetStructureEchangeSortie(COscillateur::kSortieMix);
    stEchangeAudio* top = master->GetStructureEchangeSortie(COscillateur::kSortieTop);
    slave->GetStructureEchangeSortie(COscillateur::kSortieMix);
    slave->ConnectionEntree(COscillateur::kEntreeSynchro, top, 12, 0, 0);
    slave->ConnectionEntree(COscillateur::kEntreeRing, mix, 14, 0, 0);
    slave->AmountConnectionEntree(14, COscillateur::kEntreeRing, 0, 1.0f);
    slave->ConnectionEntree(COscillateur::kEntreeLargeur, mix, 13, 0, 0);
    slave->AmountConnectionEntree(13, COscillateur::kEntreeLargeur, 0, 0.45f);
    slave->SetSynchro(1);
    master->Actif(1);
    slave->Actif(1);
    test::AllocationCounter guard;
    for (int32_t f = 0; f < 200; ++f)
    {
        master->Traitement();
        slave->Traitement();
        if (f == 50)
            slave->SetMode(1);
        if (f == 100)
            slave->selectGenerator(COscillateur::kGenerateurMorphe);
        if (f == 150)
            slave->SetOscillateurTable(1);
    }
    EXPECT_EQ(guard.count(), 0u);
}

TEST(COscillateur, RateRaisedAfterInitKeepsRewindsInsideTheModulationHistory)
{
    // Init at 44.1 kHz, then run at 96 kHz with a pitch followed per sample and the comparator reading the
    // width per sample: the rewinds of the longer delay read the history furthest back.
    for (int32_t mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto o = makeOscillator(2000.0f);
        o->ChgtFreq(96000.0f);
        o->SetMode(mode);
        o->SetFormeOnde(1, 1, 0, 1, 0, 0);
        Source pitch(kCadenceSample);
        Source width(kCadenceSample);
        o->ConnectionEntree(COscillateur::kEntreePitch, &pitch.record, 1, 0, 0);
        o->AmountConnectionEntree(1, COscillateur::kEntreePitch, 0, 1.0f);
        o->ConnectionEntree(COscillateur::kEntreeLargeur, &width.record, 2, 0, 0);
        o->AmountConnectionEntree(2, COscillateur::kEntreeLargeur, 0, 1.0f);
        const stEchangeAudio* mix = o->GetStructureEchangeSortie(COscillateur::kSortieMix);
        o->Actif(1);
        for (int32_t f = 0; f < 20; ++f)
        {
            // A pitch that grows by 2 semitones a frame is followed sample by sample.
            for (int32_t j = 0; j < kFrame; ++j)
            {
                pitch.buffer[static_cast<size_t>(j)] =
                    2.0f * (static_cast<float>(f) + static_cast<float>(j) / kFrame);
                width.buffer[static_cast<size_t>(j)] = 0.3f * std::sin(0.2f * static_cast<float>(j));
            }
            o->Traitement();
            for (int32_t i = 0; i < kFrame; ++i)
                ASSERT_TRUE(std::isfinite(mix->signal[i]));
        }
    }
}

/// The frequency of a saw line, from its falling zero crossings (mid-cycle, where the line is straight).
double sawFrequency(const std::vector<float>& x, float rate)
{
    std::vector<double> t;
    for (size_t i = 0; i + 1 < x.size(); ++i)
        if (x[i] > 0.0f && x[i + 1] <= 0.0f)
            t.push_back(static_cast<double>(i) + static_cast<double>(x[i] / (x[i] - x[i + 1])));
    if (t.size() < 2)
        return 0.0;
    return static_cast<double>(rate) * static_cast<double>(t.size() - 1) / (t.back() - t.front());
}

// A host may change the rate at any moment of a voice, an event detected at the old rate still waiting for
// its insertion. The new rate's delay may be shorter than the samples the event has already counted: it must
// then be inserted at once, its rewind within the modulation history, and the oscillator go on at its
// frequency at the new rate, with its drift on (the frequency glides, so the period is computed again at
// every event) or off.
TEST(COscillateur, RateChangedWhileAnEventWaitsKeepsRewindsInsideTheHistoryAndThePitch)
{
    struct RateChange
    {
        float from, to;
    };
    constexpr RateChange kChanges[] = {{96000.0f, 22050.0f},
                                       {96000.0f, 44100.0f},
                                       {96000.0f, 48000.0f},
                                       {48000.0f, 22050.0f},
                                       {22050.0f, 96000.0f}};
    constexpr float kFrequency = 1500.0f;
    COscillateur::resetSharedRandom();
    for (const RateChange& c : kChanges)
        for (const bool drift : {false, true})
            for (int32_t framesBefore = 1; framesBefore <= 24; ++framesBefore)
            {
                SCOPED_TRACE(::testing::Message() << c.from << " Hz to " << c.to << " Hz, drift " << drift
                                                  << ", after " << framesBefore << " frames");
                auto o = makeOscillator(kFrequency, c.from);
                if (drift)
                    o->DeTuneFreq(0.002f, 0.01f); // the drift of a new oscillator
                // Width and fixed square nearly together: three events a cycle, one always waiting.
                o->SetWidth(0.49f, 0, 1);
                o->SetFormeOnde(1, 1, 1, 1, 0, 0);
                const stEchangeAudio* saw = own(*o, COscillateur::kSortieScie);
                o->Actif(1);
                render(*o, saw, framesBefore);
                o->ChgtFreq(c.to);
                const std::vector<float> x = render(*o, saw, 120);
                for (float v : x)
                    ASSERT_TRUE(std::isfinite(v));
                const std::vector<float> settled(x.begin() + 20 * kFrame, x.end());
                EXPECT_NEAR(sawFrequency(settled, c.to), kFrequency, kFrequency * 0.01);
            }
}

// A pitch that leaps up by octaves at once raises the phase increment at an event: the samples regenerated
// after it reach the next switching points sooner, and with the long delay of the high rates each rewind
// lands further back than the one before. The rewinds stop at the start of the modulation history, and the
// line stays within its range.
TEST(COscillateur, PitchLeapsAtHighRatesKeepRewindsInsideTheHistory)
{
    struct LeapCase
    {
        float rate, from, semitones;
        int32_t every; // samples between leaps
    };
    constexpr LeapCase kCases[] = {{88200.0f, 1000.0f, 48.0f, 88},
                                   {96000.0f, 1000.0f, 48.0f, 88},
                                   {88200.0f, 100.0f, 96.0f, 44},
                                   {96000.0f, 300.0f, 96.0f, 44},
                                   {96000.0f, 30.0f, 120.0f, 132}};
    for (const LeapCase& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        auto o = makeOscillator(c.from, c.rate);
        o->SetWidth(0.49f, 0, 1);
        o->SetFormeOnde(1, 1, 1, 1, 0, 0);
        Source pitch(kCadenceSample);
        o->ConnectionEntree(COscillateur::kEntreePitch, &pitch.record, 1, 0, 0);
        o->AmountConnectionEntree(1, COscillateur::kEntreePitch, 0, 1.0f);
        const stEchangeAudio* saw = own(*o, COscillateur::kSortieScie);
        o->Actif(1);
        int32_t n = 0;
        for (int32_t f = 0; f < 200; ++f)
        {
            // Up in three leaps, then back down at once.
            for (int32_t j = 0; j < kFrame; ++j, ++n)
                pitch.buffer[static_cast<size_t>(j)] =
                    c.semitones * static_cast<float>((n / c.every) % 4) / 3.0f;
            o->Traitement();
            for (int32_t i = 0; i < kFrame; ++i)
                ASSERT_TRUE(std::isfinite(saw->signal[i]) && std::fabs(saw->signal[i]) < 2.0f)
                    << "frame " << f << " sample " << i << " value " << saw->signal[i];
        }
    }
}

float loudest(std::vector<float>::const_iterator from, std::vector<float>::const_iterator to)
{
    float m = 0.0f;
    for (auto i = from; i != to; ++i)
        m = std::max(m, std::fabs(*i));
    return m;
}

// A held note through a rate detour: the host sets another rate for a while and then the first again. While
// an event waits at the detour's rate the phase walks away from it in that rate's steps; at the return the
// lines go on from their place in the cycle in the new steps, with no jump and no stretch out of the cycle.
// Notes above half the detour's rate play there at half the rate. After the return the line keeps the note's
// range and pitch.
TEST(COscillateur, ARateDetourLeavesTheLinesInTheirRangeAndAtTheirPitch)
{
    struct Detour
    {
        const char* name;
        float frequency, rate;
        int32_t generator, frames; // frames played at the detour's rate
    };
    constexpr int32_t kSaw = COscillateur::kGenerateurScieCarre;
    constexpr int32_t kMorph = COscillateur::kGenerateurMorphe;
    constexpr Detour kDetours[] = {
        {"220 Hz through 8 kHz", 220.0f, 8000.0f, kSaw, 100},
        {"3 kHz through 8 kHz", 3000.0f, 8000.0f, kSaw, 100},
        {"6 kHz, above half of 8 kHz", 6000.0f, 8000.0f, kSaw, 100},
        {"12 kHz, above half of 22.05 kHz", 12000.0f, 22050.0f, kSaw, 100},
        {"220 Hz through 1 kHz", 220.0f, 1000.0f, kSaw, 100},
        {"220 Hz through 1 Hz", 220.0f, 1.0f, kSaw, 100},
        {"1.5 kHz through 48 kHz", 1500.0f, 48000.0f, kSaw, 100},
        {"220 Hz through 8 kHz for one frame", 220.0f, 8000.0f, kSaw, 1},
        {"morphing, 3 kHz through 8 kHz", 3000.0f, 8000.0f, kMorph, 100},
    };
    for (const Detour& d : kDetours)
        for (int32_t framesBefore = 20; framesBefore < 26; ++framesBefore)
        {
            SCOPED_TRACE(velto::test::rowTrace(kDetours, d));
            SCOPED_TRACE(::testing::Message() << "after " << framesBefore << " frames");
            auto o = makeOscillator(d.frequency);
            o->selectGenerator(d.generator);
            o->SetWidth(0.0f, 1, 1);
            const stEchangeAudio* line =
                own(*o, d.generator == kMorph ? COscillateur::kSortieMorphe : COscillateur::kSortieScie);
            o->Actif(1);
            // The morphing line's DC blocker settles before the note's range is taken.
            render(*o, line, framesBefore + (d.generator == kMorph ? 100 : 0));
            const std::vector<float> before = render(*o, line, 100);
            o->ChgtFreq(d.rate);
            const std::vector<float> detour = render(*o, line, d.frames);
            ASSERT_TRUE(std::all_of(detour.begin(), detour.end(), [](float v) { return std::isfinite(v); }));
            o->ChgtFreq(kRate);
            const std::vector<float> after = render(*o, line, 100);
            // The samples generated ahead at the detour's rate play first, and where the new rate's samples
            // take over a band-limited jump may ring: within what the note gives at either rate, and a little
            // more. From the third frame on the note's own range.
            const auto ahead = after.begin() + 3 * kFrame;
            const float range = loudest(before.begin(), before.end());
            EXPECT_LE(loudest(after.begin(), ahead),
                      std::max(range, loudest(detour.begin(), detour.end())) * 1.15f);
            EXPECT_LE(loudest(ahead, after.end()), range * 1.05f);
            if (d.generator != kMorph && d.frequency < 4000.0f) // crossings count the cycles of lower notes
            {
                EXPECT_NEAR(sawFrequency(std::vector<float>(ahead, after.end()), kRate), d.frequency,
                            d.frequency * 0.01);
            }
        }
}

// ---- morphing automaton -------------------------------------------------------------------------------

/// Share of samples at which the signal rises.
double risingShare(const std::vector<float>& x)
{
    size_t n = 0;
    for (size_t i = 1; i < x.size(); ++i)
        n += x[i] > x[i - 1] ? 1 : 0;
    return static_cast<double>(n) / static_cast<double>(x.size() - 1);
}

struct MorphShapeCase
{
    float width;
    double rising; // share of the cycle the line rises
};

TEST(COscillateur, MorphingLineShapeFollowsTheWidthAndKeepsItsPeriod)
{
    // 110.25 Hz: a cycle of 400 samples. Triangle, halfway to the saw, falling saw, two falling ramps, a
    // falling half and a rising half, pulse-like (a rise of one sample). The band-limited jumps ripple for a
    // few samples each.
    const MorphShapeCase cases[] = {{0.0f, 0.5}, {0.125f, 0.25}, {0.25f, 0.0},
                                    {0.4f, 0.0}, {0.7f, 0.5},    {1.0f, 0.0}};
    for (const MorphShapeCase& c : cases)
    {
        SCOPED_TRACE(c.width);
        auto o = makeOscillator(110.25f);
        o->selectGenerator(COscillateur::kGenerateurMorphe);
        o->SetWidth(c.width, 1, 1);
        const stEchangeAudio* line = own(*o, COscillateur::kSortieMorphe);
        o->Actif(1);
        std::vector<float> x = render(*o, line, 300);
        x.erase(x.begin(), x.begin() + 100 * kFrame); // the output's DC blocker settles
        EXPECT_NEAR(risingShare(x), c.rising, 0.07);
        EXPECT_LT(periodicError(x, 400), 1e-3);
        EXPECT_GT(periodicError(x, 200), 0.1);
        EXPECT_LT(*std::max_element(x.begin(), x.end()), 1.6f);
        EXPECT_GT(*std::min_element(x.begin(), x.end()), -1.6f);
    }
}

TEST(COscillateur, MorphingLineTakesTheSawsPlaceAndOutput4IsSilentWithoutIt)
{
    for (const int32_t generator : {COscillateur::kGenerateurMorphe, COscillateur::kGenerateurScieCarre})
    {
        SCOPED_TRACE(generator);
        auto o = makeOscillator(441.0f);
        o->selectGenerator(generator);
        o->SetWidth(0.1f, 1, 1);
        o->SetFormeOnde(1, 1, 1, 1, 0, 0);
        const stEchangeAudio* mix = o->GetStructureEchangeSortie(COscillateur::kSortieMix);
        const stEchangeAudio* morph = own(*o, COscillateur::kSortieMorphe);
        const stEchangeAudio* saw = own(*o, COscillateur::kSortieScie);
        const stEchangeAudio* pulse = own(*o, COscillateur::kSortieCarre);
        o->Actif(1);
        std::vector<float> m, l, s, p;
        for (int32_t f = 0; f < 20; ++f)
        {
            o->Traitement();
            append(m, mix);
            append(l, morph);
            append(s, saw);
            append(p, pulse);
        }
        const auto silent = [](const std::vector<float>& v)
        { return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; }); };
        if (generator == COscillateur::kGenerateurMorphe)
        {
            // The mix and output 3 carry the morphing line; the pulse line is not generated.
            EXPECT_EQ(m, l);
            EXPECT_EQ(s, l);
            EXPECT_TRUE(silent(p));
            EXPECT_FALSE(silent(l));
        }
        else
        {
            EXPECT_TRUE(silent(l));
            EXPECT_FALSE(silent(p));
            EXPECT_FALSE(silent(m));
        }
    }
}

TEST(COscillateur, MorphingLineFollowsHardSyncAndMarksOnlyItsCycleEnds)
{
    constexpr size_t kMasterPeriod = 210; // 210 Hz at 44.1 kHz
    struct Case
    {
        int32_t master;
        int32_t slave;
        int32_t slaveOutput;
    };
    const Case cases[] = {
        {COscillateur::kGenerateurScieCarre, COscillateur::kGenerateurMorphe, COscillateur::kSortieMorphe},
        {COscillateur::kGenerateurMorphe, COscillateur::kGenerateurScieCarre, COscillateur::kSortieScie},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.master);
        auto master = makeOscillator(210.0f);
        auto slave = makeOscillator(555.0f);
        master->selectGenerator(c.master);
        slave->selectGenerator(c.slave);
        master->SetWidth(0.3f, 1, 1);
        slave->SetWidth(0.6f, 1, 1);
        stEchangeAudio* top = master->GetStructureEchangeSortie(COscillateur::kSortieTop);
        slave->ConnectionEntree(COscillateur::kEntreeSynchro, top, 12, 0, 0);
        slave->SetSynchro(1);
        const stEchangeAudio* out = own(*slave, c.slaveOutput);
        master->Actif(1);
        slave->Actif(1);
        std::vector<float> x;
        for (int32_t f = 0; f < 160; ++f)
        {
            master->Traitement();
            slave->Traitement();
            if (f >= 120)
                append(x, out);
        }
        EXPECT_LT(periodicError(x, kMasterPeriod), 2e-3);
        if (c.master == COscillateur::kGenerateurMorphe)
        {
            const int32_t frames = 1002; // 1 s
            EXPECT_NEAR(countMarks(*master, top, frames), 210, 2);
        }
    }
}

// ---- wavetable mode and the other dormant functions -----------------------------------------------------

double rmsOf(const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += static_cast<double>(v) * static_cast<double>(v);
    return std::sqrt(s / static_cast<double>(x.size()));
}

struct TableRowCase
{
    const char* name;
    int32_t saw, pulse, fixed, triangle;
    float pitch; // semitones on input 8
    double rms;
    int32_t cycles; // in 100 frames
};

TEST(COscillateur, TableModeReadsTheRowOfTheLastWaveSwitchIntoTheMixOnly)
{
    // 441 Hz: 44 cycles in 100 frames. The last switch that applies picks the row: saw (also with no switch),
    // fixed square, pulse (the impulse row), triangle (the cosine row).
    const TableRowCase cases[] = {
        {"no switch: saw row", 0, 0, 0, 0, 0.0f, 0.577, 44},
        {"saw row", 1, 0, 0, 0, 0.0f, 0.577, 44},
        {"square row", 1, 0, 1, 0, 0.0f, 0.99, 44},
        {"impulse row", 0, 1, 1, 0, 0.0f, 0.17, 44},
        {"cosine row", 0, 1, 0, 1, 0.0f, 0.707, 44},
        {"cosine row an octave up", 0, 0, 0, 1, 12.0f, 0.707, 88},
    };
    for (const TableRowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto o = makeOscillator(441.0f);
        o->SetOscillateurTable(1);
        o->SetFormeOnde(c.saw, c.pulse, c.fixed, c.triangle, 0, 0);
        Source pitch(kCadenceTrame);
        pitch.fill(c.pitch);
        o->ConnectionEntree(COscillateur::kEntreePitch, &pitch.record, 1, 0, 0);
        o->AmountConnectionEntree(1, COscillateur::kEntreePitch, 0, 1.0f);
        const stEchangeAudio* mix = o->GetStructureEchangeSortie(COscillateur::kSortieMix);
        const stEchangeAudio* saw = own(*o, COscillateur::kSortieScie);
        o->Actif(1);
        render(*o, mix, 100); // the frequency glides in from 1 Hz
        std::vector<float> x, s;
        for (int32_t f = 0; f < 100; ++f)
        {
            o->Traitement();
            append(x, mix);
            append(s, saw);
        }
        EXPECT_NEAR(rmsOf(x), c.rms, 0.02);
        EXPECT_LE(*std::max_element(x.begin(), x.end()), 1.0f);
        EXPECT_GE(*std::min_element(x.begin(), x.end()), -1.0f);
        // Every row crosses zero upward once per cycle.
        EXPECT_NEAR(risingZeroCrossings(x), c.cycles, 1);
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v == 0.0f; }));
    }
}

TEST(COscillateur, RandomAmplitudeModulationDipsBothValuesByItsLogisticState)
{
    // Worked by hand: oscillator 1 starts at 0.2 and dips by 0.2 x 0.01; the state then moves to
    // 3.92 x 0.2 x 0.8 (4 x 0.98 in single precision). Oscillator 5 starts at 1, dips by 0.01, and its state
    // falls to the floor 1e-16, after which nothing dips.
    struct Case
    {
        int32_t number;
        double saw1, saw2;
        float pulse1;
    };
    const Case cases[] = {{1, 0.499, 0.4958702719390869, 0.499f}, {5, 0.495, 0.495, 0.495f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        COscillateur o;
        ASSERT_EQ(o.Init(kRate, c.number, nullptr), 0);
        double saw = 0.5;
        float pulse = 0.5f;
        o.AleatoireImpulsion(&pulse, &saw);
        EXPECT_DOUBLE_EQ(saw, c.saw1);
        EXPECT_FLOAT_EQ(pulse, c.pulse1);
        o.AleatoireImpulsion(&pulse, &saw);
        EXPECT_DOUBLE_EQ(saw, c.saw2);
    }
}

TEST(COscillateur, QualityPicksTheShortTablesOnlyUpTo44100Hz)
{
    for (const float rate : {44100.0f, 48000.0f})
    {
        SCOPED_TRACE(rate);
        std::vector<float> out[2];
        for (int32_t quality : {0, 1})
        {
            auto o = makeOscillator(1234.0f, rate);
            o->SetQuality(quality);
            const stEchangeAudio* saw = own(*o, COscillateur::kSortieScie);
            o->Actif(1);
            COscillateur::resetSharedRandom();
            out[quality] = render(*o, saw, 20);
        }
        if (rate == 44100.0f)
            EXPECT_NE(out[0], out[1]);
        else
            EXPECT_EQ(out[0], out[1]);
    }
}

TEST(COscillateur, QualityChangedWhileRunningKeepsTheTriangleClean)
{
    // The shorter tables take over at the next corner: the triangle stays within its range and periodic.
    auto o = makeOscillator(441.0f);
    o->SetWidth(0.5f, 1, 1);
    const stEchangeAudio* triangle = own(*o, COscillateur::kSortieTriangle);
    o->Actif(1);
    render(*o, triangle, 100); // the width has settled: nothing else recomputes the segments
    o->SetQuality(1);
    const std::vector<float> x = render(*o, triangle, 60);
    EXPECT_LT(*std::max_element(x.begin(), x.end()), 0.56f);
    EXPECT_GT(*std::min_element(x.begin(), x.end()), -0.56f);
    EXPECT_LT(periodicError(std::vector<float>(x.begin() + 20 * kFrame, x.end()), 100), 1e-3);
}

TEST(COscillateur, EveryModeRateFrequencyAndWidthStaysFinite)
{
    struct Mode
    {
        int32_t generator, table, comparator;
    };
    constexpr Mode kModes[] = {{COscillateur::kGenerateurScieCarre, 0, 0},
                               {COscillateur::kGenerateurScieCarre, 0, 1},
                               {COscillateur::kGenerateurMorphe, 0, 0},
                               {COscillateur::kGenerateurScieCarre, 1, 0}};
    constexpr std::pair<float, int32_t> kRates[] = {
        {22050.0f, 0}, {44100.0f, 0}, {44100.0f, 1}, {48000.0f, 0}, {96000.0f, 0}};
    Source pitch(kCadenceSample);
    for (int32_t j = 0; j < kFrame; ++j)
        pitch.buffer[static_cast<size_t>(j)] = 30.0f * std::sin(0.3f * static_cast<float>(j));
    constexpr float kSanityLimit = 100.0f;
    COscillateur::resetSharedRandom(); // the same start phases whatever ran before
    for (const Mode& m : kModes)
    {
        SCOPED_TRACE(velto::test::rowTrace(kModes, m));
        for (const auto& [rate, quality] : kRates)
            for (const float hz : {0.05f, 441.0f, 16000.0f, 30000.0f})
                for (const float width : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
                {
                    auto master = makeOscillator(hz * 0.37f, rate);
                    auto o = makeOscillator(hz, rate);
                    for (COscillateur* x : {master.get(), o.get()})
                    {
                        x->selectGenerator(m.generator);
                        x->SetOscillateurTable(m.table);
                        x->SetMode(m.comparator);
                        x->SetQuality(quality);
                        x->SetWidth(width, 1, 1);
                        x->SetFormeOnde(1, 1, 1, 1, 0, 0);
                    }
                    stEchangeAudio* top = master->GetStructureEchangeSortie(COscillateur::kSortieTop);
                    stEchangeAudio* masterMix = master->GetStructureEchangeSortie(COscillateur::kSortieMix);
                    o->ConnectionEntree(COscillateur::kEntreeSynchro, top, 12, 0, 0);
                    o->ConnectionEntree(COscillateur::kEntreePitch, &pitch.record, 1, 0, 0);
                    o->AmountConnectionEntree(1, COscillateur::kEntreePitch, 0, 1.0f);
                    o->ConnectionEntree(COscillateur::kEntreeLargeur, masterMix, 2, 0, 0);
                    o->AmountConnectionEntree(2, COscillateur::kEntreeLargeur, 0, 0.45f);
                    o->ConnectionEntree(COscillateur::kEntreeRing, masterMix, 3, 0, 0);
                    o->AmountConnectionEntree(3, COscillateur::kEntreeRing, 0,
                                              0.25f); // keeps the mix below 3
                    o->SetSynchro(1);
                    std::vector<const stEchangeAudio*> records;
                    for (int32_t n : kStateOutputs)
                        records.push_back(own(*o, n));
                    master->Actif(1);
                    o->Actif(1);
                    for (int32_t f = 0; f < 8; ++f)
                    {
                        master->Traitement();
                        o->Traitement();
                        if (f == 4)
                            o->SetWidth(1.0f - width, 1, 1);
                        // Sanity only: with a cycle shorter than the insertion delay, a width or triangle
                        // change latched at an event applies to line values carried several cycles on,
                        // and the triangle can swing far beyond its range for a moment.
                        for (size_t k = 0; k < records.size(); ++k)
                            for (int32_t i = 0; i < kFrame; ++i)
                            {
                                const float v = records[k]->signal[i];
                                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < kSanityLimit)
                                    << m.generator << " " << m.table << " " << m.comparator << " " << rate
                                    << " " << hz << " " << width << " frame " << f << " output "
                                    << kStateOutputs[k] << " value " << v;
                            }
                    }
                }
    }
}

// A frequency that is no number, set or reached through the pitch input, keeps the oscillator at the
// frequency in force (it never reaches the period's conversion to points), and a finite one later takes over.
TEST(COscillateur, FrequencyThatIsNoNumberKeepsTheOldOneUntilAFiniteOneComes)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (const bool throughPitch : {false, true})
    {
        SCOPED_TRACE(throughPitch ? "pitch input" : "frequency");
        auto o = makeOscillator(440.0f);
        Source pitch(kCadenceSample);
        o->ConnectionEntree(COscillateur::kEntreePitch, &pitch.record, 1, 0, 0);
        o->AmountConnectionEntree(1, COscillateur::kEntreePitch, 0, 1.0f);
        const stEchangeAudio* saw = own(*o, COscillateur::kSortieScie);
        o->Actif(1);
        render(*o, saw, 10);
        if (throughPitch)
            pitch.fill(kNaN);
        else
            o->SetFrequence(kNaN);
        const std::vector<float> during = render(*o, saw, 200);
        for (float v : during)
            ASSERT_TRUE(std::isfinite(v));
        pitch.fill(0.0f);
        o->SetFrequence(220.0f);
        const std::vector<float> after = render(*o, saw, 1010);
        std::vector<double> t;
        for (size_t i = 1000; i + 1 < after.size(); ++i)
            if (after[i] > 0.0f && after[i + 1] <= 0.0f)
                t.push_back(static_cast<double>(i) +
                            static_cast<double>(after[i] / (after[i] - after[i + 1])));
        ASSERT_GT(t.size(), 200u);
        const double frequency =
            static_cast<double>(kRate) * static_cast<double>(t.size() - 1) / (t.back() - t.front());
        EXPECT_NEAR(frequency, 220.0, 220.0 * 0.001);
    }
}

} // namespace
} // namespace velto
