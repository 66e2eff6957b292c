// Tests of the engine with its voices: notes through the ring sound at their pitch and die away, sixteen
// voices, polyphony and play modes, placement, drive targets, the stick, the equaliser and effects on mono
// and stereo outputs, the patch bay and modulation matrix, the state test and allocation-free frames.
#include "engine/engine.h"
#include "engine/voice.h"
#include "filters/formant_filter.h"
#include "modules/lfo.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace velto
{
namespace
{

constexpr float kRate = 44100.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// An engine set up as the plug-in leaves it: full gain, polyphonic circular play, all sixteen voices.
std::unique_ptr<CAlgoVarn> playingEngine(float fs = kRate)
{
    CSem::resetSharedRandom();
    COscillateur::resetSharedRandom();
    auto engine = std::make_unique<CAlgoVarn>();
    engine->Init(fs);
    engine->SetGainOut(1.0f, 0.0f, 0.0f);
    engine->SelectModeJeux(0, 0, 1);
    engine->SetNbrPolyphonie(16);
    return engine;
}

/// Renders `samples` samples in sub-blocks of `block`; the right channel only when stereo.
std::vector<float> render(CAlgoVarn& engine, int32_t samples, bool stereo = true, int32_t block = 44,
                          std::vector<float>* right = nullptr)
{
    std::vector<float> left(static_cast<size_t>(samples), kNaN);
    std::vector<float> r(static_cast<size_t>(samples), kNaN);
    int32_t done = 0;
    while (done < samples)
    {
        const int32_t n = std::min(block, samples - done);
        done += engine.Replace(nullptr, nullptr, left.data() + done, stereo ? r.data() + done : nullptr, n, 0,
                               stereo ? 2 : 1);
    }
    if (right)
        *right = r;
    return left;
}

double rms(const std::vector<float>& x, size_t from = 0)
{
    double e = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        e += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return std::sqrt(e / static_cast<double>(x.size() - from));
}

/// Fundamental from the autocorrelation of 4096 samples from `from` on: the shortest lag (50 Hz to 2 kHz)
/// whose correlation comes within 5 % of the best one, refined by a parabola through its neighbours.
double pitchHz(const std::vector<float>& x, size_t from, float fs)
{
    const size_t n = 4096;
    const int32_t minLag = static_cast<int32_t>(fs / 2000.0f);
    const int32_t maxLag = static_cast<int32_t>(fs / 50.0f);
    std::vector<double> r(static_cast<size_t>(maxLag + 2), 0.0);
    double best = 0.0;
    for (int32_t lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (size_t i = from; i < from + n; ++i)
            sum += static_cast<double>(x[i]) * static_cast<double>(x[i + static_cast<size_t>(lag)]);
        r[static_cast<size_t>(lag)] = sum;
        if (lag >= minLag && lag <= maxLag)
            best = std::max(best, sum);
    }
    for (int32_t lag = minLag; lag <= maxLag; ++lag)
    {
        const size_t l = static_cast<size_t>(lag);
        if (r[l] >= 0.95 * best && r[l] >= r[l - 1] && r[l] >= r[l + 1])
        {
            const double denom = r[l - 1] - 2.0 * r[l] + r[l + 1];
            const double shift = denom != 0.0 ? 0.5 * (r[l - 1] - r[l + 1]) / denom : 0.0;
            return static_cast<double>(fs) / (lag + shift);
        }
    }
    return 0.0;
}

/// The voice that sounds; -1 when none or several do.
int32_t soundingVoice(CAlgoVarn& engine)
{
    int32_t found = -1;
    int32_t count = 0;
    for (int32_t v = 0; v < 16; ++v)
        engine.withVoice(v,
                         [&](CSem& voice)
                         {
                             if (voice.actifTrame)
                             {
                                 found = v;
                                 ++count;
                             }
                         });
    return count == 1 ? found : -1;
}

TEST(Engine, NoteSoundsAtItsPitchAndDiesAwayAfterRelease)
{
    // The voices start with a coarse tune of 0.5, one octave below concert pitch; a coarse tune of 1 plays
    // note 69 at 440 Hz.
    struct Case
    {
        int32_t note;
        float fs;
        float coarse;
        double hz;
    };
    for (const Case c :
         {Case{57, kRate, 1.0f, 220.0}, Case{69, kRate, 1.0f, 440.0}, Case{81, kRate, 1.0f, 880.0},
          Case{69, kRate, 0.5f, 220.0}, Case{69, 48000.0f, 1.0f, 440.0}, Case{69, 22050.0f, 1.0f, 440.0}})
    {
        SCOPED_TRACE(testing::Message() << "note " << c.note << " at " << c.fs << " coarse " << c.coarse);
        auto engine = playingEngine(c.fs);
        for (int32_t v = 0; v < 16; ++v)
            for (int32_t o = 0; o < 2; ++o)
                engine->SetOscillateurCoarseTune(v, o, c.coarse);
        EXPECT_EQ(rms(render(*engine, 4400)), 0.0) << "silent before any note";
        engine->TraitementNoteMidi(c.note, 1, 100, 0);
        const int32_t second = static_cast<int32_t>(c.fs);
        const std::vector<float> held = render(*engine, second / 2);
        EXPECT_GT(rms(held, static_cast<size_t>(second / 4)), 0.1);
        EXPECT_NEAR(pitchHz(held, static_cast<size_t>(second / 4), c.fs), c.hz, c.hz * 0.02);
        EXPECT_EQ(engine->activeVoices(), 1);

        engine->TraitementNoteMidi(c.note, 0, 0, 0);
        render(*engine, second / 4);
        EXPECT_EQ(engine->activeVoices(), 0);
        EXPECT_LT(rms(render(*engine, 4400)), 1e-6) << "silent once the release has ended";
    }
}

TEST(Engine, NoteEventsReachTheKeyboardAtTheNextFrame)
{
    auto engine = playingEngine();
    engine->TraitementNoteMidi(60, 1, 100, 0);
    EXPECT_EQ(engine->IsNoteActive(60), 0) << "still in the ring";
    render(*engine, 44);
    EXPECT_EQ(engine->IsNoteActive(60), 1);
    EXPECT_EQ(engine->IsGUIClavierChanged(), 1);
    engine->TraitementNoteMidi(-1, 0, 0, 0); // every note off
    render(*engine, 44);
    EXPECT_EQ(engine->IsNoteActive(60), 0);
}

TEST(Engine, SixteenVoicesSoundTogetherAndSetTheDriveTargets)
{
    // Drive target 0.125 + 0.125 c up to 1.3, makeup 1.3 / drive.
    struct Case
    {
        int32_t notes;
        float drive;
        float makeup;
    };
    for (const Case c : {Case{0, 0.125f, 10.4f}, Case{1, 0.25f, 5.2f}, Case{9, 1.25f, 1.04f},
                         Case{10, 1.3f, 1.0f}, Case{16, 1.3f, 1.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.notes << " notes");
        auto engine = playingEngine();
        for (int32_t k = 0; k < c.notes; ++k)
            engine->TraitementNoteMidi(48 + k, 1, 100, 0);
        render(*engine, 441);
        EXPECT_EQ(engine->activeVoices(), c.notes);
        EXPECT_FLOAT_EQ(engine->driveTarget(), c.drive);
        EXPECT_FLOAT_EQ(engine->makeupTarget(), c.makeup);
    }
    auto engine = playingEngine();
    for (int32_t k = 0; k < 20; ++k)
        engine->TraitementNoteMidi(40 + k, 1, 100, 0);
    const std::vector<float> out = render(*engine, 4410);
    EXPECT_EQ(engine->activeVoices(), 16) << "never more than the sixteen voices";
    for (float x : out)
        ASSERT_TRUE(std::isfinite(x));
}

TEST(Engine, PolyphonyEnablesTheFirstVoicesAndReleasesFromTheTop)
{
    CAlgoVarn engine;
    engine.Init(kRate);
    EXPECT_EQ(engine.polyphony(), 0) << "no voice until the polyphony is programmed";
    engine.SetNbrPolyphonie(8);
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_EQ(engine.voiceEnabled(v), v < 8 ? 1 : 0) << v;
    engine.SetNbrPolyphonie(4);
    EXPECT_EQ(engine.polyphony(), 4);
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_EQ(engine.voiceEnabled(v), v < 4 ? 1 : 0) << v;

    engine.SetGainOut(1.0f, 0.0f, 0.0f);
    engine.SelectModeJeux(0, 0, 1);
    for (int32_t k = 0; k < 8; ++k)
        engine.TraitementNoteMidi(60 + k, 1, 100, 0);
    render(engine, 441);
    EXPECT_EQ(engine.activeVoices(), 4) << "only enabled voices count and sound";

    // Beyond the sixteen voices the count stops at sixteen rather than running past the voice arrays.
    engine.SetNbrPolyphonie(40);
    EXPECT_EQ(engine.polyphony(), 16);
    engine.SetNbrPolyphonie(-3);
    EXPECT_EQ(engine.polyphony(), 0);
}

TEST(Engine, UnchangedPlayModeKeepsItsNotes)
{
    auto engine = playingEngine();
    engine->TraitementNoteMidi(60, 1, 100, 0);
    render(*engine, 441);
    engine->SelectModeJeux(0, 0, 1); // same values: no all-notes-off
    render(*engine, 44);
    EXPECT_EQ(engine->IsNoteActive(60), 1);
    engine->SelectModeJeux(4, 0, 1); // a new mode stops every note
    render(*engine, 44);
    EXPECT_EQ(engine->IsNoteActive(60), 0);
}

TEST(Engine, RenderIsDeterministicAndIndependentOfTheSubBlockSize)
{
    auto play = [](int32_t block)
    {
        auto engine = playingEngine();
        engine->SetOverDrive(1);
        engine->SetDryWetDelai(0.3f, 1);
        engine->SetChorus(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 1);
        for (int32_t k = 0; k < 4; ++k)
            engine->TraitementNoteMidi(50 + 7 * k, 1, 90, 0);
        std::vector<float> right;
        std::vector<float> left = render(*engine, 8800, true, block, &right);
        left.insert(left.end(), right.begin(), right.end());
        return left;
    };
    const std::vector<float> reference = play(44);
    for (int32_t block : {44, 7, 1})
    {
        const std::vector<float> out = play(block);
        ASSERT_EQ(out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], reference[i]) << "block " << block << " sample " << i;
    }
}

TEST(Engine, RestartSilencesTheVoicesAtOnce)
{
    auto engine = playingEngine();
    engine->TraitementNoteMidi(60, 1, 100, 0);
    render(*engine, 8820);
    engine->Restart();
    render(*engine, 44100); // the DC blocker's memory of the note dies away
    std::vector<float> out(kFrameLength, kNaN);
    std::vector<float> right(kFrameLength, kNaN);
    engine->Replace(nullptr, nullptr, out.data(), right.data(), kFrameLength, 0, 2);

    auto fresh = playingEngine();
    std::vector<float> expected(kFrameLength, kNaN);
    std::vector<float> expectedRight(kFrameLength, kNaN);
    fresh->Replace(nullptr, nullptr, expected.data(), expectedRight.data(), kFrameLength, 0, 2);
    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_EQ(out[i], expected[i]) << i;
        ASSERT_EQ(right[i], expectedRight[i]) << i;
    }
    EXPECT_EQ(engine->activeVoices(), 0) << "the held note no longer sounds";
}

double levelDb(double rmsValue)
{
    return 20.0 * std::log10(rmsValue);
}

// What a restart leaves behind starts at its settings: the first note after it sounds as one played after the
// engine has run for a second with the same settings.
TEST(Engine, TheFirstNoteAfterARestartSoundsAsASettledOne)
{
    struct Case
    {
        const char* name;
        void (*set)(CAlgoVarn&);
    };
    const Case cases[] = {
        {"a new output gain", [](CAlgoVarn& e) { e.SetGainOut(0.5f, 0.0f, 0.0f); }},
        {"a new waveform in a voice kept active by a mono play mode",
         [](CAlgoVarn& e)
         {
             e.SelectModeJeux(4, 0, 1);
             render(e, 4410);
             for (int32_t v = 0; v < kVoiceCount; ++v)
                 e.SetOscillateurWave(v, 0, 0, 0, 0, 1); // the pulse alone, instead of the saw
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto firstNote = [&c](bool settled)
        {
            auto engine = playingEngine();
            c.set(*engine);
            if (settled)
                render(*engine, 5 * 44100);
            engine->DemandeRestart();
            engine->TraitementNoteMidi(60, 1, 100, 0);
            return rms(render(*engine, 2205));
        };
        EXPECT_NEAR(levelDb(firstNote(false)), levelDb(firstNote(true)), 0.25);
    }
}

// A voice kept active by a mono play mode starts again at a restart as any voice starts, once its LFOs have
// run: right after a start-up, its formant filter takes the vowel that its LFO gives and holds it, where it
// took the vowel of an LFO that had not run yet, then followed that LFO rising from nothing.
TEST(Engine, AKeptVoiceStartsAtTheVowelItsLfoGives)
{
    auto engine = playingEngine();
    engine->SelectModeJeux(4, 0, 1);
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        engine->SetDestinationMixer(v, 4, 0, 0, 1.0f);
        engine->SetFiltreFormant(v, 0.3f, 0.6f);
        engine->SetLfoFreq(v, 0, 0.05f, 1.0, 120.0, 0);                     // slow: the vowel stays put
        engine->SetLfoWave(v, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0.0f, 0.0f, 1.0f); // triangle
        engine->SetModulationMenu(v, 0, 5, 39, 0.75f, 1);                   // LFO 1 to the vowel
    }
    engine->DemandeRestart();
    for (int32_t frame = 0; frame < 40; ++frame)
    {
        SCOPED_TRACE(frame);
        render(*engine, 44);
        engine->withVoice(0,
                          [](CSem& voice)
                          {
                              const CFiltreFormant& f = voice.filtreFormant();
                              EXPECT_FALSE(f.gliding());
                              for (int32_t k = 0; k < kFormantCount; ++k)
                                  EXPECT_EQ(f.freqNow(k), f.freqTarget(k)) << "formant " << k;
                          });
    }
}

// A kept voice's formant values glide after a vowel that its LFO keeps moving. A restart leaves them where
// they stand in a voice that has been running, at the point of the LFO's turn where the restart leaves the
// LFO, not standing still on the vowel the LFO gives there.
TEST(Engine, ARestartLeavesAKeptVoicesFormantGlidesWhereARunningVoiceHasThem)
{
    // A running engine's frames after the key that starts its LFO; the first of them, where its glides have
    // not yet forgotten where they stood before the key; frames from a vowel change to the restart.
    constexpr int32_t kRunFrames = 2000;
    constexpr int32_t kSettledFrames = 700;
    constexpr int32_t kAfterVowelChange = 2;
    struct Frame
    {
        float lfo = 0.0f; // the LFO's triangle: equal only where the LFO stands alike
        std::array<double, kFormantCount> freq{};
        double vowelF1 = 0.0;
    };
    struct Kept
    {
        std::unique_ptr<CAlgoVarn> engine;
        int32_t voice = -1;
        const float* lfo = nullptr;
        Frame frame()
        {
            Frame f;
            engine->withVoice(voice,
                              [&](CSem& v)
                              {
                                  f.lfo = lfo[0];
                                  for (int32_t k = 0; k < kFormantCount; ++k)
                                      f.freq[static_cast<size_t>(k)] = v.filtreFormant().freqNow(k);
                                  f.vowelF1 = v.filtreFormant().freqTarget(0);
                              });
            return f;
        }
    };
    // Two engines alike but for the start of their LFOs, which a key that resets them aligns.
    const auto kept = []
    {
        Kept k{playingEngine()};
        CAlgoVarn& e = *k.engine;
        e.SelectModeJeux(4, 0, 1);
        e.VariationReglage(0.0f); // no spread between voices: the LFOs of both engines run at one rate
        for (int32_t v = 0; v < kVoiceCount; ++v)
        {
            e.SetDestinationMixer(v, 4, 0, 0, 1.0f);
            e.SetFiltreFormant(v, 0.3f, 0.6f);
            e.SetLfoFreq(v, 0, 2.0f, 1.0, 120.0, 0);                      // a turn a second
            e.SetLfoWave(v, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0.0f, 0.0f, 1.0f); // triangle
            e.SetModulationMenu(v, 0, 5, 39, 0.75f, 1);                   // LFO 1 to the vowel
            e.SetTriggLFO(v, 0, 1);
            e.withVoice(v,
                        [&](CSem& voice)
                        {
                            if (voice.activitePermanente != 0)
                            {
                                k.voice = v;
                                k.lfo = voice.lfo(0).GetStructureEchangeSortie(CLfo::kSortieTriangle)->signal;
                            }
                        });
        }
        e.TraitementNoteMidi(48, 1, 100, 0);
        render(e, 441);
        e.TraitementNoteMidi(48, 0, 0, 0);
        return k;
    };
    Kept running = kept();
    ASSERT_GE(running.voice, 0);
    std::vector<Frame> frames;
    for (int32_t f = 0; f < kRunFrames; ++f)
    {
        render(*running.engine, kFrameLength);
        frames.push_back(running.frame());
    }
    // The restart comes just after a vowel change, where the running voice's values are furthest from it.
    int32_t restartFrame = kSettledFrames;
    while (restartFrame < kRunFrames && frames[static_cast<size_t>(restartFrame)].vowelF1 ==
                                            frames[static_cast<size_t>(restartFrame - 1)].vowelF1)
        ++restartFrame;
    restartFrame += kAfterVowelChange;
    ASSERT_LT(restartFrame, kRunFrames);

    Kept restarted = kept();
    render(*restarted.engine, restartFrame * kFrameLength);
    restarted.engine->DemandeRestart();
    std::vector<float> left(kFrameLength), right(kFrameLength);
    {
        test::AllocationCounter guard;
        restarted.engine->Replace(nullptr, nullptr, left.data(), right.data(), kFrameLength, 0, 2);
        EXPECT_EQ(guard.count(), 0u) << "the restart and what it runs ahead allocate nothing";
    }
    const Frame after = restarted.frame();
    const auto same = std::find_if(frames.begin() + restartFrame, frames.end(),
                                   [&](const Frame& f) { return f.lfo == after.lfo; });
    ASSERT_NE(same, frames.end()) << "the running LFO passes where the restarted one stands";
    for (int32_t k = 0; k < kFormantCount; ++k)
        EXPECT_NEAR(after.freq[static_cast<size_t>(k)], same->freq[static_cast<size_t>(k)],
                    0.02 * same->freq[static_cast<size_t>(k)])
            << "formant " << k << ", Hz";
}

// The first note that a voice plays through a driven filter sounds as its next: the drive does not rise from
// nothing under it.
TEST(Engine, TheFirstNoteThroughADrivenFilterSoundsAsTheNext)
{
    auto engine = playingEngine();
    engine->SetNbrPolyphonie(1); // every note on the same voice
    for (int32_t v = 0; v < kVoiceCount; ++v)
        engine->SetFiltreDynamique(v, 9, 700.0f, 0.7f, 0.0f, 0.0f, 0.5f, 1);
    render(*engine, 44100); // the output gain rises after Init
    std::vector<double> attacks;
    for (int32_t note = 0; note < 2; ++note)
    {
        engine->TraitementNoteMidi(60, 1, 100, 0);
        const std::vector<float> played = render(*engine, 4410);
        engine->TraitementNoteMidi(60, 0, 0, 0);
        render(*engine, 44100);
        attacks.push_back(levelDb(rms(std::vector<float>(played.begin(), played.begin() + 882))));
    }
    EXPECT_NEAR(attacks[0], attacks[1], 0.25) << "the first 20 ms, dBFS";
}

// An effect switched on starts at its settings, not at those it last ran with (or Init gave it): the first
// note after the switch sounds as one played after the effect has run for a second.
TEST(Engine, AnEffectSwitchedOnStartsAtItsSettings)
{
    struct Case
    {
        const char* name;
        void (*on)(CAlgoVarn&);
    };
    const Case cases[] = {
        {"delay", [](CAlgoVarn& e) { e.SetDryWetDelai(0.15f, 1); }},
        // Without depth, so that where its sweep stands plays no part.
        {"chorus", [](CAlgoVarn& e) { e.SetChorus(1.0f, 20.0f, 0.0f, 0.3f, 0.5f, 0, 0, 1); }},
        {"phaser", [](CAlgoVarn& e) { e.SetPhaser(1, 0.3f, 800.0f, 0.5f, 0.3f, 0.5f, 0.5f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto firstNote = [&c](bool early)
        {
            auto engine = playingEngine();
            if (early)
                c.on(*engine);
            render(*engine, 44100);
            if (!early)
                c.on(*engine);
            engine->TraitementNoteMidi(60, 1, 100, 0);
            return rms(render(*engine, 2205));
        };
        EXPECT_NEAR(levelDb(firstNote(false)), levelDb(firstNote(true)), 0.25);
    }
}

// The values that arrive with an effect's switch, before the next frame, all count whatever their order: the
// switch first and the settings after it sound as the settings first and the switch last.
TEST(Engine, AnEffectSwitchedOnTakesTheSettingsThatCameWithItInAnyOrder)
{
    struct Case
    {
        const char* name;
        void (*before)(CAlgoVarn&); // what the effect was set to while off
        void (*onFirst)(CAlgoVarn&);
        void (*onLast)(CAlgoVarn&);
    };
    static const auto delaySettings = [](CAlgoVarn& e)
    {
        e.SetTempsDelai(120.0f, 90.0f, 1.0, 1.0, 120.0f, 0);
        e.SetLevelDelai(0.5f, 0.4f, 0.1f, 0.1f);
        e.SetDampDelai(0.9f);
    };
    static const auto chorusOld = [](CAlgoVarn& e, int32_t on)
    { e.SetChorus(0.3f, 10.0f, 0.2f, 0.2f, 0.2f, 3, 3, on); };
    static const auto chorusNew = [](CAlgoVarn& e) { e.SetChorus(1.2f, 10.0f, 0.9f, 0.8f, 1.0f, 5, 3, 1); };
    static const auto phaserOld = [](CAlgoVarn& e, int32_t on)
    { e.SetPhaser(on, 0.2f, 400.0f, 0.2f, 0.1f, 0.3f, 0.1f); };
    static const auto phaserNew = [](CAlgoVarn& e) { e.SetPhaser(1, 0.9f, 2000.0f, 0.8f, 0.6f, 1.5f, 0.5f); };
    const Case cases[] = {
        {"delay",
         [](CAlgoVarn& e)
         {
             e.SetTempsDelai(400.0f, 300.0f, 1.0, 1.0, 120.0f, 0);
             e.SetLevelDelai(0.2f, 0.2f, 0.0f, 0.0f);
             e.SetDampDelai(0.1f);
             e.SetDryWetDelai(0.2f, 0);
         },
         [](CAlgoVarn& e)
         {
             e.SetDryWetDelai(1.0f, 1);
             delaySettings(e);
         },
         [](CAlgoVarn& e)
         {
             delaySettings(e);
             e.SetDryWetDelai(1.0f, 1);
         }},
        {"chorus", [](CAlgoVarn& e) { chorusOld(e, 0); },
         [](CAlgoVarn& e)
         {
             chorusOld(e, 1);
             chorusNew(e);
         },
         [](CAlgoVarn& e) { chorusNew(e); }},
        {"phaser", [](CAlgoVarn& e) { phaserOld(e, 0); },
         [](CAlgoVarn& e)
         {
             phaserOld(e, 1);
             phaserNew(e);
         },
         [](CAlgoVarn& e) { phaserNew(e); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto play = [&c](void (*switchOn)(CAlgoVarn&))
        {
            auto engine = playingEngine();
            c.before(*engine);
            render(*engine, 4410);
            switchOn(*engine);
            engine->TraitementNoteMidi(60, 1, 100, 0);
            std::vector<float> right;
            std::vector<float> left = render(*engine, 8820, true, 44, &right);
            left.insert(left.end(), right.begin(), right.end());
            return left;
        };
        const std::vector<float> first = play(c.onFirst);
        const std::vector<float> last = play(c.onLast);
        float largest = 0.0f;
        for (size_t i = 0; i < first.size(); ++i)
            largest = std::max(largest, std::fabs(first[i] - last[i]));
        EXPECT_EQ(largest, 0.0f) << "the largest difference between the two orders";
        EXPECT_GT(rms(last), 1e-3) << "the note sounds";
    }
}

TEST(Engine, FramesAllocateNothing)
{
    auto engine = playingEngine();
    engine->SetOverDrive(1);
    engine->SetDryWetDelai(0.3f, 1);
    engine->SetChorus(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 1);
    engine->SetPhaser(1, 0.5f, 800.0f, 0.5f, 0.3f, 0.5f, 0.0f);
    engine->SetEQ(1);
    engine->SetFiltre(0, 200.0f, 0.7f, 3.0f, 1);
    engine->SetFiltre(1, 5000.0f, 0.7f, -3.0f, 1);
    engine->SetModulationMenu(0, 0, 5, 36, 0.5f, 1); // LFO 0 to voice 0's pan
    render(*engine, 4400);
    std::vector<float> left(64), right(64);
    test::AllocationCounter counter;
    for (int32_t k = 0; k < 200; ++k)
    {
        if (k % 20 == 0)
            engine->TraitementNoteMidi(48 + k / 20, 1, 100, 0);
        if (k % 20 == 10)
            engine->TraitementNoteMidi(48 + k / 20, 0, 0, 0);
        engine->Replace(nullptr, nullptr, left.data(), right.data(), 33, 0, 2);
    }
    EXPECT_EQ(counter.count(), 0u);
}

TEST(Engine, EveryPlayModeAndEffectRunsOnMonoAndStereoOutputs)
{
    // Each play type once, alternating mono and stereo outputs.
    for (int32_t type = 0; type < 8; ++type)
    {
        for (bool stereo : {type % 2 == 1})
        {
            SCOPED_TRACE(testing::Message() << "play type " << type << (stereo ? " stereo" : " mono"));
            auto engine = playingEngine();
            engine->SelectModeJeux(type, 0, 1 + type % 3);
            engine->SetOverDrive(type % 2);
            engine->SetDryWetDelai(0.4f, 1);
            engine->SetChorus(1.0f, 0.5f, 0.5f, 0.5f, 0.5f, type % 2, 0, 1);
            engine->SetPhaser(1, 0.5f, 800.0f, 0.5f, 0.3f, 0.5f, 0.0f);
            engine->SetEQ(1);
            engine->SetFiltre(0, 200.0f, 0.7f, 6.0f, 1);
            engine->SetFiltre(1, 5000.0f, 0.7f, -6.0f, 1);
            engine->SetLfoMono(type % 3, 1);
            engine->SetPanSynthese(type % 2, 0.1f * static_cast<float>(type), 0);
            for (int32_t k = 0; k < 6; ++k)
                engine->TraitementNoteMidi(40 + 5 * k, 1, 60 + k, 0);
            std::vector<float> right;
            // A tenth of a second: the chorus at half mix is all wet, heard 50 ms after the notes.
            const std::vector<float> left = render(*engine, 4410, stereo, 17, &right);
            for (int32_t k = 0; k < 6; ++k)
                engine->TraitementNoteMidi(40 + 5 * k, 0, 0, 0);
            render(*engine, 2205, stereo, 17);
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_TRUE(std::isfinite(left[i])) << i;
                if (stereo)
                    ASSERT_TRUE(std::isfinite(right[i])) << i;
                else
                    ASSERT_TRUE(std::isnan(right[i])) << "no right output in mono";
            }
            EXPECT_GT(rms(left), 0.01);
        }
    }
}

TEST(Engine, MonoOutputSkipsThePhaserAndTheEqualiser)
{
    auto play = [](bool effects, bool stereo)
    {
        auto engine = playingEngine();
        if (effects)
        {
            engine->SetPhaser(1, 1.0f, 800.0f, 0.8f, 0.5f, 2.0f, 0.0f);
            engine->SetEQ(1);
            engine->SetFiltre(0, 300.0f, 0.7f, 12.0f, 1);
        }
        engine->TraitementNoteMidi(60, 1, 100, 0);
        return render(*engine, 8820, stereo);
    };
    EXPECT_EQ(play(true, false), play(false, false));
    EXPECT_NE(play(true, true), play(false, true));
}

TEST(Engine, IdleVoiceTakesANewPanAtOnceAndASoundingOneGlides)
{
    auto engine = playingEngine();
    engine->SetPanSynthese(0, 0.2f, 3);
    render(*engine, 44);
    EXPECT_EQ(engine->panCurrent(3), 0.2f);

    engine->TraitementNoteMidi(60, 1, 100, 0);
    render(*engine, 441);
    const int32_t v = soundingVoice(*engine);
    ASSERT_GE(v, 0);
    engine->SetPanSynthese(0, 0.9f, v);
    render(*engine, 44);
    const float k = 1.0f - std::exp(-44.0f / 44.1f);
    EXPECT_NEAR(engine->panCurrent(v), 0.5f + 0.4f * k, 1e-5f);
    render(*engine, 4410);
    EXPECT_EQ(engine->panCurrent(v), 0.9f) << "settles on the target";
}

TEST(Engine, PanModulationScalesThePanAndStopsAtTheEdge)
{
    // Velocity (unipolar, read as 2x - 1) into voice 0's pan list: full velocity gives s = amount.
    struct Case
    {
        float amount;
        float pan;
        float expected;
    };
    for (const Case c : {Case{0.0f, 0.4f, 0.4f}, Case{0.5f, 0.4f, 0.6f}, Case{1.0f, 0.4f, 0.8f},
                         Case{1.0f, 0.7f, 1.0f}, Case{-2.0f, 0.4f, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << " pan " << c.pan);
        auto engine = playingEngine();
        for (int32_t v = 0; v < 16; ++v)
            engine->SetPanSynthese(0, c.pan, v);
        engine->GestionConnection(1, 95, 313, 0.0f, 0, 0, -1, 1, 0);
        engine->GestionConnection(2, 95, 313, c.amount, 0, 0, -1, 1, 0);
        engine->TraitementNoteMidi(60, 1, 127, 0);
        render(*engine, 8820);
        const int32_t v = soundingVoice(*engine);
        ASSERT_GE(v, 0);
        EXPECT_NEAR(engine->panCurrent(v), c.expected, 0.011f);
    }
}

TEST(Engine, StickHoldsItsValueInTheOutputOfItsSign)
{
    auto engine = playingEngine();
    // Slot 12 takes the vertical stick's negative half whatever source entry is passed.
    engine->SetModulationMenu(0, 12, 1, 36, 1.0f, 1);
    EXPECT_EQ(engine->panAmount(0, 161 + 7000 + 12000), 1.0f);
    engine->SetStickVert(-0.3f);
    render(*engine, 22050);
    for (int32_t i = 0; i < kFrameLength; ++i)
        ASSERT_EQ(engine->stickOutput(0)[i], 0.3f) << i;
    engine->SetStickVert(0.6f);
    render(*engine, 22050);
    for (int32_t i = 0; i < kFrameLength; ++i)
        ASSERT_EQ(engine->stickOutput(1)[i], 0.6f) << i;
    engine->SetModulationMenu(0, 12, 1, 36, 1.0f, 0);
    render(*engine, 44);
    for (int32_t i = 0; i < kFrameLength; ++i)
        ASSERT_EQ(engine->stickOutput(1)[i], 0.0f) << "cleared once the last user is gone";
}

TEST(Engine, GestionConnectionSelectsVoices)
{
    struct Case
    {
        int32_t voice;
        int32_t first;
        int32_t last;
    };
    for (const Case c : {Case{5, 5, 5}, Case{-1, 0, 15}, Case{-3, 0, 2}, Case{-16, 0, 15}})
    {
        SCOPED_TRACE(testing::Message() << "voice " << c.voice);
        CAlgoVarn engine;
        engine.Init(kRate);
        engine.GestionConnection(1, 95, 313, 0.0f, 0, 0, c.voice, 1, 0);
        engine.GestionConnection(2, 95, 313, 0.25f, 0, 0, c.voice, 1, 0);
        for (int32_t v = 0; v < 16; ++v)
        {
            const bool selected = v >= c.first && v <= c.last;
            EXPECT_EQ(engine.panConnections(v), selected ? 1 : 0) << v;
            EXPECT_EQ(engine.panAmount(v, 95), selected ? 0.25f : 0.0f) << v;
        }
        engine.GestionConnection(0, 95, 313, 0.0f, 0, 0, c.voice, 1, 0);
        for (int32_t v = 0; v < 16; ++v)
            EXPECT_EQ(engine.panConnections(v), 0) << v;
        engine.GestionConnection(1, -1, 313, 0.0f, 0, 0, -1, 1, 0); // -1 ends the call
        EXPECT_EQ(engine.panConnections(0), 0);
    }
}

TEST(Engine, ModulationMatrixConnectsOnceAndScalesByTheMenu)
{
    CAlgoVarn engine;
    engine.Init(kRate);
    const int32_t id = 95 + 7000 + 1000 * 2; // velocity, slot 2
    engine.SetModulationMenu(4, 2, 9, 36, 0.5f, 1);
    engine.SetModulationMenu(4, 2, 9, 36, 0.75f, 1);
    EXPECT_EQ(engine.panConnections(4), 1) << "connected once";
    EXPECT_EQ(engine.panAmount(4, id), 0.75f);
    EXPECT_EQ(engine.matrixConnected(4, 2), 1);
    engine.SetModulationAmount(4, 2, 9, 36, 0.125f);
    EXPECT_EQ(engine.panAmount(4, id), 0.125f);
    engine.SetModulationMenu(4, 2, 9, 36, 0.5f, 0);
    EXPECT_EQ(engine.panConnections(4), 0);
    EXPECT_EQ(engine.matrixConnected(4, 2), 0);
    engine.SetModulationAmount(4, 2, 9, 36, 0.5f); // amount only: nothing to reach
    EXPECT_EQ(engine.panConnections(4), 0);

    // Fixed sources: slots 6-7 the wheel (76), 8-9 velocity (95), 10-11 aftertouch (88), 13 the stick's
    // positive half (162), whatever source entry is passed.
    struct Fixed
    {
        int32_t slot;
        int32_t source;
    };
    for (const Fixed f : {Fixed{6, 76}, Fixed{9, 95}, Fixed{10, 88}, Fixed{13, 162}})
    {
        engine.SetModulationMenu(0, f.slot, 1, 36, 1.0f, 1);
        EXPECT_EQ(engine.panAmount(0, f.source + 7000 + 1000 * f.slot), 1.0f) << "slot " << f.slot;
    }
    // Entry 0 of either menu is "none"; slots outside 0..18 are ignored.
    engine.SetModulationMenu(1, 0, 0, 36, 1.0f, 1);
    engine.SetModulationMenu(1, 0, 9, 0, 1.0f, 1);
    engine.SetModulationMenu(1, 19, 9, 36, 1.0f, 1);
    engine.SetModulationMenu(1, -1, 9, 36, 1.0f, 1);
    EXPECT_EQ(engine.panConnections(1), 0);
}

TEST(Engine, DestinationMenuFullScaleAmounts)
{
    struct Case
    {
        int32_t entry;
        float amount;
    };
    for (const Case c :
         {Case{0, 0.0f}, Case{1, 1.0f}, Case{10, 48.0f}, Case{17, 48.0f}, Case{19, 2.0f}, Case{20, 48.1f},
          Case{23, 48.1f}, Case{26, 48.1f}, Case{31, 24.0f}, Case{32, 24.0f}, Case{34, 48.0f},
          Case{35, 48.0f}, Case{37, 12.0f}, Case{59, 1.0f}, Case{60, 0.0f}, Case{-1, 0.0f}})
        EXPECT_EQ(CAlgoVarn::GetModulationFacteurAmount(c.entry), c.amount) << c.entry;
}

TEST(Engine, ModulationOfTheOscillatorPitchMovesTheNote)
{
    // Destination entry 18 is both oscillators' pitch at 48 semitones full scale; velocity is read as 2x - 1,
    // so a full velocity with amount 0.25 raises the note by 12 semitones (note 57 an octave below concert
    // pitch at the start-up coarse tune: 110 Hz, raised to 220 Hz).
    auto engine = playingEngine();
    for (int32_t v = 0; v < 16; ++v)
        engine->SetModulationMenu(v, 8, 9, 18, 0.25f, 1);
    engine->TraitementNoteMidi(57, 1, 127, 0);
    const std::vector<float> held = render(*engine, 22050);
    EXPECT_NEAR(pitchHz(held, 11025, kRate), 220.0, 220.0 * 0.02);
}

/// Renders one note after `program` has set the engine up.
template <typename Program> std::vector<float> renderWith(Program program)
{
    auto engine = playingEngine();
    program(*engine);
    engine->TraitementNoteMidi(60, 1, 100, 0);
    return render(*engine, 4410);
}

TEST(Engine, RoutingSettersCompareBeforeTheyAct)
{
    using Program = void (*)(CAlgoVarn&);
    struct Case
    {
        const char* name;
        Program twice; // the same change made twice, or made and undone
        Program once;  // what it must sound like
        bool audible;  // the change itself alters the sound
    };
    const Case cases[] = {
        {"ring modulation twice",
         [](CAlgoVarn& e)
         {
             for (int v = 0; v < 16; ++v)
             {
                 e.SetOscillateurRingMod(v, 0, 1);
                 e.SetOscillateurRingMod(v, 0, 1);
             }
         },
         [](CAlgoVarn& e)
         {
             for (int v = 0; v < 16; ++v)
                 e.SetOscillateurRingMod(v, 0, 1);
         },
         true},
        {"pulse-width modulation on and off",
         [](CAlgoVarn& e)
         {
             for (int v = 0; v < 16; ++v)
             {
                 e.SetOscillateurPwm(v, 1, 1);
                 e.SetOscillateurPwm(v, 1, 0);
             }
         },
         [](CAlgoVarn&) {}, false},
        {"keyboard pitch off and on",
         [](CAlgoVarn& e)
         {
             for (int v = 0; v < 16; ++v)
             {
                 e.SetKeybOscillateur1(v, 0);
                 e.SetKeybOscillateur1(v, 1);
                 e.SetKeybOscillateur1(v, 1);
             }
         },
         [](CAlgoVarn&) {}, false},
        {"filter chain twice",
         [](CAlgoVarn& e)
         {
             for (int v = 0; v < 16; ++v)
             {
                 e.SetDestinationMixer(v, 1, 0, 0, 0.5f);
                 e.SetDestinationMixer(v, 1, 0, 0, 0.5f);
             }
         },
         [](CAlgoVarn& e)
         {
             for (int v = 0; v < 16; ++v)
                 e.SetDestinationMixer(v, 1, 0, 0, 0.5f);
         },
         true},
        {"filter chain removed again",
         [](CAlgoVarn& e)
         {
             for (int v = 0; v < 16; ++v)
             {
                 e.SetDestinationMixer(v, 4, 1, 0, 0.5f);
                 e.SetDestinationMixer(v, 0, 0, 0, 0.5f);
             }
         },
         [](CAlgoVarn& e)
         {
             for (int v = 0; v < 16; ++v)
                 e.SetDestinationMixer(v, 0, 0, 0, 0.5f);
         },
         true},
        {"mask sequencer on envelope 1 and back",
         [](CAlgoVarn& e)
         {
             e.SetMaskTrigEnvelope(0, 1);
             e.SetMaskTrigEnvelope(0, 1);
             e.SetMaskTrigEnvelope(0, 0);
         },
         [](CAlgoVarn&) {}, false},
    };
    const std::vector<float> plain = renderWith([](CAlgoVarn&) {});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> once = renderWith(c.once);
        EXPECT_EQ(renderWith(c.twice), once);
        if (c.audible)
        {
            EXPECT_NE(once, plain);
        }
    }
}

TEST(Engine, EnvelopeOneFollowsTheMaskSequencerInsteadOfTheKeyboard)
{
    // With envelope 1 (the chip filter's envelope) on the mask sequencer's locators, which are not running,
    // the filter no longer opens with the note.
    const std::vector<float> keyboard = renderWith([](CAlgoVarn&) {});
    const std::vector<float> masked = renderWith([](CAlgoVarn& e) { e.SetMaskTrigEnvelope(0, 1); });
    EXPECT_NE(keyboard, masked);
}

TEST(Engine, TuningVariationSpreadsTheVoiceFactors)
{
    CAlgoVarn engine;
    engine.Init(kRate);
    engine.VariationReglage(0.0f);
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_EQ(engine.voiceFactor(v), 1.0f) << v;
    engine.VariationReglage(1.0f);
    int32_t distinct = 0;
    for (int32_t v = 0; v < 16; ++v)
    {
        const float f = engine.voiceFactor(v);
        EXPECT_GE(f, 0.98f) << v;
        EXPECT_LE(f, 1.0f) << v;
        distinct += f != engine.voiceFactor(0) ? 1 : 0;
    }
    EXPECT_GT(distinct, 0) << "the voices differ";
}

TEST(Engine, InitAgainStartsAfreshAndFinIsFinal)
{
    auto engine = playingEngine();
    engine->TraitementNoteMidi(60, 1, 100, 0);
    render(*engine, 4410);
    engine->TraitementNoteMidi(60, 0, 0, 0);
    render(*engine, 4410);
    engine->Init(48000.0f); // a second start-up rebuilds everything, connections included
    engine->SetGainOut(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(engine->polyphony(), 0);
    EXPECT_EQ(rms(render(*engine, 4800)), 0.0);
    engine->SetNbrPolyphonie(16);
    engine->TraitementNoteMidi(69, 1, 100, 0);
    const std::vector<float> held = render(*engine, 24000);
    auto fresh = playingEngine(48000.0f);
    fresh->TraitementNoteMidi(69, 1, 100, 0);
    const std::vector<float> expected = render(*fresh, 24000);
    EXPECT_NEAR(pitchHz(held, 12000, 48000.0f), pitchHz(expected, 12000, 48000.0f), 4.0)
        << "the same patch as a fresh engine, no link doubled";
    engine->Fin();
    std::vector<float> left(44, kNaN), right(44, kNaN);
    EXPECT_EQ(engine->Replace(nullptr, nullptr, left.data(), right.data(), 44, 0, 2), 44);
    EXPECT_EQ(rms(left), 0.0);
}

// A second start-up carries no tuning, keyboard, glide or voice state over, whether or not the released note
// was rendered: with the process-wide random sequences (the oscillators' start phases among them) back at
// their start, note 69 renders bit for bit as after the first start-up.
TEST(Engine, SecondInitRendersLikeTheFirst)
{
    for (const bool renderAfterRelease : {false, true})
    {
        SCOPED_TRACE(renderAfterRelease ? "rendered after the release" : "no render after the release");
        auto engine = std::make_unique<CAlgoVarn>();
        std::vector<float> first;
        for (int32_t start = 0; start < 3; ++start)
        {
            CSem::resetSharedRandom();
            COscillateur::resetSharedRandom();
            engine->Init(kRate);
            engine->SetGainOut(1.0f, 0.0f, 0.0f);
            engine->SelectModeJeux(0, 0, 1);
            engine->SetNbrPolyphonie(16);
            for (int32_t v = 0; v < 16; ++v)
                for (int32_t o = 0; o < 2; ++o)
                    engine->SetOscillateurCoarseTune(v, o, 1.0f);
            engine->TraitementNoteMidi(69, 1, 100, 0);
            const std::vector<float> held = render(*engine, 22050);
            if (start == 0)
            {
                first = held;
                EXPECT_NEAR(pitchHz(held, 11025, kRate), 440.0, 440.0 * 0.01);
            }
            else
                EXPECT_EQ(held, first) << "start-up " << start;
            engine->TraitementNoteMidi(69, 0, 0, 0);
            if (renderAfterRelease)
                render(*engine, 4410);
        }
    }
}
/// Index of the first sample from `from` on that is not finite; the size when all are.
size_t firstNonFinite(const std::vector<float>& x, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (!std::isfinite(x[i]))
            return i;
    return x.size();
}

// One value that is no number, in a voice's signal path or in the output gain, silences the output for at
// most the frame it passes through; the drive, the DC blocker and the gain then start again from silence.
TEST(Engine, ValueThatIsNoNumberPassesWithinAFrameAndSoundResumes)
{
    enum class Inject
    {
        VoicePath,  // an amount of no number on every voice's output amplifier for one frame, drive on
        OutputGain, // a gain target of no number, then 1 again
    };
    for (const Inject inject : {Inject::VoicePath, Inject::OutputGain})
    {
        SCOPED_TRACE(inject == Inject::VoicePath ? "voice path" : "output gain");
        auto engine = playingEngine();
        engine->SetOverDrive(1);
        engine->TraitementNoteMidi(60, 1, 100, 0);
        ASSERT_GT(rms(render(*engine, 4400)), 0.01);
        if (inject == Inject::VoicePath)
            engine->GestionConnection(2, 143, 68, kNaN, 0, 0, -1, 0, 0);
        else
            engine->SetGainOut(kNaN, 0.0f, 0.0f);
        std::vector<float> right;
        render(*engine, 44, true, 44, &right); // the frame that carries it
        if (inject == Inject::VoicePath)
            engine->GestionConnection(2, 143, 68, 1.0f, 0, 0, -1, 0, 0);
        else
            engine->SetGainOut(1.0f, 0.0f, 0.0f);
        // The FIFO hands the frame over one frame late: two frames on, everything is a number again.
        render(*engine, 88);
        const std::vector<float> after = render(*engine, 8820, true, 44, &right);
        EXPECT_EQ(firstNonFinite(after), after.size());
        EXPECT_EQ(firstNonFinite(right), right.size());
        EXPECT_GT(rms(after, 4410), 0.01) << "the note sounds again";
    }
}

// The modules every voice holds but never runs take their settings without touching the sound.
TEST(Engine, DormantSourceSettersLeaveTheSoundUnchanged)
{
    // Each engine renders right after it is made, so both start from the same shared random states.
    auto sound = [](bool program)
    {
        auto engine = playingEngine();
        if (program)
        {
            for (int32_t v = 0; v < 16; ++v)
            {
                engine->SetChaoxFreq(v, 0, 2.0f, 1.0, 120.0f, 1);
                engine->SetChaoxDelay(v, 0, 10.0f, 5.0f);
                engine->SetChaox(v, 0, 2, 0.7f, 10.0f, 1.0f);
                engine->SetRythmLfoFreq(v, 0, 0.25f, 3.0f, 1.0, 120.0f, 1);
                engine->SetRythmLfoDelay(v, 0, 10.0f, 5.0f);
                engine->SetRythmLfo(v, 0, 0.5f, 1.0f);
            }
            engine->SetMonoStereo(1);
            engine->SetModeSynthex(1);
            engine->SetLfoMonoFreq(0, 5.0f);
            engine->SetArpeggiatorAutonome(0);
            engine->RunFine();
            float u = kNaN, w = kNaN;
            engine->GetChaox(3, 0, &u, &w);
            EXPECT_TRUE(std::isfinite(u) && std::isfinite(w));
        }
        engine->TraitementNoteMidi(64, 1, 100, 0);
        return render(*engine, 8820);
    };
    const std::vector<float> plain = sound(false);
    EXPECT_GT(rms(plain), 0.01);
    EXPECT_EQ(sound(true), plain);
}

TEST(Engine, AffectedVoicesAreTheEnabledOnes)
{
    auto engine = playingEngine();
    engine->SetNbrPolyphonie(4);
    for (int32_t v = 0; v < 16; ++v)
        EXPECT_EQ(engine->IsSEMAffected(v), v < 4 ? 1 : 0) << v;
}

TEST(Engine, MixageCopiesItsCount)
{
    std::vector<float> src = {1.0f, 2.0f, 3.0f, 4.0f};
    std::vector<float> dst(4, 0.0f);
    CAlgoVarn::Mixage(dst.data(), src.data(), 3);
    EXPECT_EQ(dst, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
}

} // namespace
} // namespace velto
