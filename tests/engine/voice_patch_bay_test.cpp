// Tests of the voice patch bay: every source and destination id lands on the module and port of the id
// tables, ids without a target do nothing, and the calls reach the modules (takes, releases, triggers,
// amounts).
#include "engine/voice.h"

#include "voice_rig.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace velto
{
namespace
{

using M = VoiceModule;
using test::VoiceRig;

// One row of an id table: `modules` consecutive modules of one kind, each with one id per port listed.
struct SourceRow
{
    int32_t first;
    M module;
    int32_t modules;
    std::vector<int32_t> ports; // -1: a single-output module
};

const std::vector<SourceRow> kSourceRows = {
    {0, M::Oscillateur, 2, {0, 1, 2, 3, 5, 6}},
    {36, M::Lecteur, 1, {0, 1}},
    {38, M::Chaos, 1, {0}},
    {40, M::OscFM, 1, {0, 1}},
    {42, M::Vca1, 3, {-1}},
    {46, M::Vca2, 1, {-1}},
    {50, M::Vca3, 2, {-1}},
    {56, M::Vca4, 1, {-1}},
    {58, M::Vca6, 1, {-1}},
    {60, M::Enveloppe, 4, {24, 25, 26, 27}},
    {112, M::Lfo, 3, {5, 6, 8, 10, 9}},
    {127, M::Chaox, 1, {5, 6, 7}},
    {133, M::RythmLfo, 1, {4, 5, 6, 7, 8}},
    {138, M::VoltageProcessor, 1, {-1}},
    {139, M::SampleAndHold, 1, {-1}},
    {140, M::FiltreStatique, 1, {-1}},
    {143, M::FiltreDynamique, 1, {-1}},
    {145, M::FiltreDynamique12db, 1, {-1}},
    {146, M::FiltreFormant, 1, {-1}},
    {147, M::RingMod, 1, {-1}},
};

enum class Kind
{
    Input,
    Trigger,
    InputNoAmount
};

struct DestinationRow
{
    int32_t first;
    M module;
    int32_t modules;
    std::vector<int32_t> ports;
    std::vector<Kind> kinds; // one per port, or a single kind for all
};

const std::vector<DestinationRow> kDestinationRows = {
    {0,
     M::Oscillateur,
     2,
     {8, 9, 17, 18, 19, 20, 7, 16},
     {Kind::Input, Kind::Input, Kind::Input, Kind::Input, Kind::Input, Kind::Input, Kind::InputNoAmount,
      Kind::Input}},
    {48, M::Lecteur, 1, {5, 4}, {Kind::Input, Kind::InputNoAmount}},
    {51, M::Chaos, 1, {1, 2}, {Kind::Input}},
    {55, M::OscFM, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {Kind::Input}},
    {65, M::OscFM, 1, {12, 13}, {Kind::InputNoAmount}},
    {67, M::Vca1, 3, {0, 2, 1}, {Kind::Input}},
    {79, M::Vca2, 1, {0, 3, 1, 4, 2}, {Kind::Input}},
    {99, M::Vca3, 2, {0, 4, 1, 5, 2, 6, 3}, {Kind::Input}},
    {141, M::Vca4, 1, {0, 5, 1, 6, 2, 7, 3, 8, 4}, {Kind::Input}},
    {159, M::Vca6, 1, {0, 7, 1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 6}, {Kind::Input}},
    {185,
     M::Enveloppe,
     4,
     {21, 20, 23, 22, 15, 13, 14, 12, 17, 18, 16, 19},
     {Kind::Trigger, Kind::Trigger, Kind::Trigger, Kind::Trigger, Kind::Input, Kind::Input, Kind::Input,
      Kind::Input, Kind::Input, Kind::Input, Kind::Input, Kind::Input}},
    {236, M::Lfo, 3, {0, 1, 2, 4, 3}, {Kind::Input, Kind::Input, Kind::Input, Kind::Trigger, Kind::Trigger}},
    {251,
     M::Chaox,
     1,
     {0, 1, 2, 4, 3},
     {Kind::Input, Kind::Input, Kind::Input, Kind::Trigger, Kind::Trigger}},
    {261, M::RythmLfo, 1, {0, 1, 3, 2}, {Kind::Input, Kind::Input, Kind::Trigger, Kind::Trigger}},
    {265, M::VoltageProcessor, 1, {0}, {Kind::Input}},
    {266, M::SampleAndHold, 1, {0, 1, 2}, {Kind::Input, Kind::Input, Kind::InputNoAmount}},
    {269, M::FiltreStatique, 1, {0}, {Kind::Input}},
    {272, M::FiltreDynamique, 1, {1, 2, 3, 4}, {Kind::Input}},
    {280, M::FiltreDynamique12db, 1, {1, 2, 3}, {Kind::Input}},
    {283, M::FiltreFormant, 1, {1, 2, 3}, {Kind::Input}},
    {286, M::RingMod, 1, {0, 1}, {Kind::Input}},
};

std::map<int32_t, VoicePort> expectedSources()
{
    std::map<int32_t, VoicePort> out;
    for (const SourceRow& row : kSourceRows)
    {
        SCOPED_TRACE(velto::test::rowTrace(kSourceRows, row));
        const auto n = static_cast<int32_t>(row.ports.size());
        for (int32_t k = 0; k < row.modules; ++k)
            for (int32_t p = 0; p < n; ++p)
                out[row.first + k * n + p] = VoicePort{row.module, k, row.ports[static_cast<size_t>(p)]};
    }
    return out;
}

std::map<int32_t, VoicePort> expectedDestinations()
{
    std::map<int32_t, VoicePort> out;
    for (const DestinationRow& row : kDestinationRows)
    {
        SCOPED_TRACE(velto::test::rowTrace(kDestinationRows, row));
        const auto n = static_cast<int32_t>(row.ports.size());
        for (int32_t k = 0; k < row.modules; ++k)
            for (int32_t p = 0; p < n; ++p)
            {
                const Kind kind = row.kinds.size() == 1 ? row.kinds[0] : row.kinds[static_cast<size_t>(p)];
                out[row.first + k * n + p] = VoicePort{row.module, k, row.ports[static_cast<size_t>(p)],
                                                       kind == Kind::Trigger, kind == Kind::Input};
            }
    }
    return out;
}

TEST(VoicePatchBay, EverySourceIdNamesTheModuleAndPortOfTheTable)
{
    const std::map<int32_t, VoicePort> expected = expectedSources();
    for (int32_t id = -3; id < kVoiceSourceCount + 3; ++id)
    {
        const VoicePort got = resolveVoiceSource(id);
        const auto it = expected.find(id);
        if (it == expected.end())
        {
            EXPECT_EQ(got.module, M::None) << "source " << id << " has no record";
            continue;
        }
        EXPECT_EQ(got.module, it->second.module) << "source " << id;
        EXPECT_EQ(got.index, it->second.index) << "source " << id;
        EXPECT_EQ(got.port, it->second.port) << "source " << id;
    }
    EXPECT_EQ(resolveVoiceSource(300).module, M::None);
}

TEST(VoicePatchBay, EveryDestinationIdNamesTheModulePortAndKindOfTheTable)
{
    const std::map<int32_t, VoicePort> expected = expectedDestinations();
    for (int32_t id = -3; id < kVoiceDestinationCount + 30; ++id)
    {
        const VoicePort got = resolveVoiceDestination(id);
        const auto it = expected.find(id);
        if (it == expected.end())
        {
            EXPECT_EQ(got.module, M::None) << "destination " << id << " has no target";
            continue;
        }
        EXPECT_EQ(got.module, it->second.module) << "destination " << id;
        EXPECT_EQ(got.index, it->second.index) << "destination " << id;
        EXPECT_EQ(got.port, it->second.port) << "destination " << id;
        EXPECT_EQ(got.trigger, it->second.trigger) << "destination " << id;
        EXPECT_EQ(got.amount, it->second.amount) << "destination " << id;
    }
}

// The live module outputs: the voice hands out exactly the record the module gives for the table's port.
TEST(VoicePatchBay, LiveSourcesHandOutTheModulesOwnRecords)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    for (const auto& [id, at] : expectedSources())
    {
        stEchangeAudio* got = v.RechercheStructureEchange(id);
        stEchangeAudio* want = nullptr;
        switch (at.module)
        {
        case M::Oscillateur:
            want = v.oscillateur(at.index).GetStructureEchangeSortie(at.port);
            break;
        case M::Enveloppe:
            want = v.enveloppe(at.index).GetStructureEchangeSortie(at.port);
            break;
        case M::Lfo:
            want = v.lfo(at.index).GetStructureEchangeSortie(at.port);
            break;
        case M::Vca1:
            want = v.vca1(at.index).GetStructureEchangeSortie();
            break;
        case M::Vca3:
            want = v.vca3(at.index).GetStructureEchangeSortie();
            break;
        case M::FiltreDynamique:
            want = v.filtreDynamique().GetStructureEchangeSortie();
            break;
        case M::FiltreDynamique12db:
            want = v.filtreDynamique12db().GetStructureEchangeSortie();
            break;
        case M::FiltreFormant:
            want = v.filtreFormant().GetStructureEchangeSortie();
            break;
        default:
            // The modules the voice never initialises have no frame buffer: no record is handed out.
            EXPECT_EQ(got, nullptr) << "dormant source " << id;
            continue;
        }
        ASSERT_NE(want, nullptr) << "source " << id;
        EXPECT_EQ(got, want) << "source " << id;
        const bool sync = id == 5 || id == 11;
        EXPECT_EQ(got->typeSortie, sync ? kTypeSortieSync : kTypeSortieSignal) << "source " << id;
        if (!sync)
        {
            EXPECT_NE(got->signal, nullptr) << "source " << id;
        }
    }
}

TEST(VoicePatchBay, IdsWithoutATargetDoNothing)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    for (int32_t id : {-1, 12, 35, 39, 45, 76, 93, 111, 130, 144, 148, 149, 500})
    {
        EXPECT_EQ(v.RechercheStructureEchange(id), nullptr) << "source " << id;
        v.LibereStructureEchangeSortie(id);
    }
    for (int32_t id : {-1, 16, 47, 50, 76, 113, 233, 235, 256, 276, 288, 289, 290, 300})
    {
        v.InitStructureEchange(id, test::kSourceGate, &rig.gate.record, 0, 0);
        v.InitAmountStructureEchange(id, test::kSourceGate, 0, 1.0f, 0, 0);
        v.LibereStructureEchangeEntree(id, test::kSourceGate);
    }
    // The voice still runs as patched.
    rig.noteOn();
    for (int32_t f = 0; f < 10; ++f)
        rig.frame();
    EXPECT_EQ(v.actif, 1);
}

// The modules the voice holds but never initialises accept the patch calls their ids name, and change
// nothing.
TEST(VoicePatchBay, DormantModulesAcceptPatchCallsHarmlessly)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    stEchangeAudio* env = v.RechercheStructureEchange(61);
    for (const auto& [id, at] : expectedDestinations())
    {
        if (at.module != M::Lecteur && at.module != M::Chaos && at.module != M::OscFM &&
            at.module != M::Vca2 && at.module != M::Vca4 && at.module != M::Vca6 && at.module != M::Chaox &&
            at.module != M::RythmLfo && at.module != M::VoltageProcessor && at.module != M::SampleAndHold &&
            at.module != M::FiltreStatique && at.module != M::RingMod)
            continue;
        v.InitStructureEchange(id, 61, env, 0, 0);
        v.InitAmountStructureEchange(id, 61, 0, 0.5f, 0, 0);
        v.LibereStructureEchangeEntree(id, 61);
        v.InitStructureEchange(id, 61, env, 1, 1); // left connected
    }
    for (int32_t id : {36, 38, 41, 46, 56, 58, 127, 133, 137, 138, 139, 140, 147})
        v.LibereStructureEchangeSortie(id);
    rig.noteOn();
    float loudest = 0.0f;
    for (int32_t f = 0; f < 20; ++f)
        loudest = std::max(loudest, test::peak(rig.frame()));
    EXPECT_GT(loudest, 0.05f);
}

// An oscillator's sync output carries marks, not samples: only a sync input may take it, anything else would
// read a frame buffer it does not have.
TEST(VoicePatchBay, SyncOutputsConnectOnlyToSyncInputs)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    for (int32_t destination : {189, 69, 272, 236, 100, 0})
        v.ConnectionModule(destination, 5, 7000, 0, 1);
    v.ConnectionModule(6, 11, 0, 0, 0); // the second oscillator's sync into the first: allowed
    rig.noteOn();
    for (int32_t f = 0; f < 20; ++f)
    {
        const std::vector<float> out = rig.frame();
        for (float x : out)
            ASSERT_TRUE(std::isfinite(x));
    }
    EXPECT_EQ(v.actif, 1);
}

// Destination 14 is the second oscillator's sync input: the first oscillator's sync output (source 5) drives
// it, while an ordinary output (source 0) leaves the second oscillator free-running.
TEST(VoicePatchBay, SyncInputTakesOnlyASyncOutput)
{
    auto secondOscillator = [](int32_t syncSource)
    {
        // Every run starts the shared random states afresh, so that runs can be compared sample for sample.
        CSem::resetSharedRandom();
        COscillateur::resetSharedRandom();
        VoiceRig rig(0.0f);
        CSem& v = *rig.voice;
        v.DetuneVoie(0.0f);
        v.DeconnectionModule(14, 5, 0); // the rig's fixed sync patch
        if (syncSource >= 0)
            v.ConnectionModule(14, syncSource, 0, 0, 0);
        v.OscillateurSynchro(1, 1);
        v.OscillateurCoarseTune(1, 0.77f);
        const stEchangeAudio* out = v.RechercheStructureEchange(6);
        rig.noteOn();
        std::vector<float> all;
        for (int32_t f = 0; f < 20; ++f)
        {
            rig.frame();
            all.insert(all.end(), out->signal, out->signal + kFrameLength);
        }
        return all;
    };
    const std::vector<float> free = secondOscillator(-1);
    EXPECT_EQ(secondOscillator(-1), free) << "the comparison is deterministic";
    EXPECT_NE(secondOscillator(5), free);
    EXPECT_EQ(secondOscillator(0), free);
}

TEST(VoicePatchBay, TakesAndReleasesCountUsersOfTheAddressedOutput)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    // The rig already holds source 42 once (as the engine does); source 44 is free.
    EXPECT_EQ(v.vca1(2).OnOff(), 0);
    v.RechercheStructureEchange(44);
    v.RechercheStructureEchange(44);
    EXPECT_EQ(v.vca1(2).OnOff(), 1);
    v.LibereStructureEchangeSortie(44);
    EXPECT_EQ(v.vca1(2).OnOff(), 1) << "taken twice, given back once: one user left";
    v.LibereStructureEchangeSortie(44);
    EXPECT_EQ(v.vca1(2).OnOff(), 0);
    v.LibereStructureEchangeSortie(44);
    EXPECT_EQ(v.vca1(2).OnOff(), 0) << "releasing more often than taken leaves no user";
    EXPECT_EQ(v.vca1(0).OnOff(), 1) << "the neighbouring amplifier is untouched";
}

TEST(VoicePatchBay, EnvelopeTriggerIdsStartAndReleaseTheEnvelope)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    test::FrameRecord gate;
    gate.set(1.0f);
    v.RechercheStructureEchange(69); // an envelope runs while its output is used
    // Envelope 2 is gated only through this connection (destination 209 = its gate trigger port 21).
    v.InitStructureEchange(209, 1234, &gate.record, 0, 0);
    v.InitAmountStructureEchange(209, 1234, 0, 5.0f, 0, 0); // triggers take no amount
    rig.trig.buffer[0] = 1.0f;                              // the rig's trigger reaches every envelope
    v.TraitementEnveloppes();
    EXPECT_NE(v.AdsrGetEtat(2), CEnveloppe::kEtatOff);
    EXPECT_NE(v.AdsrGetEtat(2), CEnveloppe::kEtatFini);
    EXPECT_EQ(v.AdsrGetEtat(3), CEnveloppe::kEtatOff);
    // Disconnecting a trigger port with an id it does not hold still releases the envelope.
    v.LibereStructureEchangeEntree(210, 999);
    EXPECT_EQ(v.AdsrGetEtat(2), CEnveloppe::kEtatRelease);
}

TEST(VoicePatchBay, ConnectionModuleTakesConnectsAndDeconnectionModuleGivesBack)
{
    VoiceRig rig;
    CSem& v = *rig.voice;
    // LFO 0's first output (source 112) into the chip filter's resonance (destination 274), menu code 7000.
    EXPECT_EQ(v.lfo(0).OnOff(), 0);
    EXPECT_EQ(v.ConnectionModule(274, 112, 7000, 1, 0), 0);
    EXPECT_EQ(v.lfo(0).OnOff(), 1) << "the source was taken";
    v.DeconnectionModule(274, 112, 7000);
    EXPECT_EQ(v.lfo(0).OnOff(), 0) << "the source was given back";
    v.DeconnectionModule(-1, 112, 7000); // a negative id does nothing
    v.DeconnectionModule(274, -1, 7000);
    EXPECT_EQ(v.lfo(0).OnOff(), 0);
}

// The cutoff amount of the envelope connection is what makes the filter open: with the amount set to 0
// through the patch bay the voice is quieter than with the engine's 96 semitones.
TEST(VoicePatchBay, AmountsReachTheConnectionOfTheirId)
{
    auto loudness = [](float cutoffAmount, int32_t code)
    {
        CSem::resetSharedRandom();
        COscillateur::resetSharedRandom();
        VoiceRig rig(0.0f);
        CSem& v = *rig.voice;
        v.SetFiltreDynamique(0, 60.0f, 0.0f, 0.0f, kTypeLP24, 1.0f, 0.0f, 1);
        v.AdsrNiveauSustain(1, 1.0f);
        v.AdsrTempsAttaque(1, 1.0f);
        // Amount of connection 65 + code on the chip filter's cutoff input.
        v.InitAmountStructureEchange(273, 65, code, cutoffAmount, 0, 0);
        rig.noteOn();
        float loudest = 0.0f;
        for (int32_t f = 0; f < 80; ++f)
            loudest = std::max(loudest, test::peak(rig.frame()));
        return loudest;
    };
    const float open = loudness(96.0f, 0);
    const float closed = loudness(0.0f, 0);
    const float otherId = loudness(0.0f, 7000); // no connection has id 7065: the 96 stays
    EXPECT_GT(open, 2.0f * closed);
    EXPECT_EQ(otherId, open);
}

} // namespace
} // namespace velto
