/*
 * Exercises the parameter store of CVelto through each way a value gets in or out: setParameter
 * from the host, setParameterAutomated from the editor, getParameter, the VST2 descriptor
 * callbacks, chunks, and MIDI sent through effProcessEvents and then processReplacing. The Store
 * fixture builds a plug-in on a PluginRig, optionally after a library callback writes preset files
 * into the rig's folders, and reads or writes the current program's layer and program floats
 * directly. Table-driven tests cover where values are stored, range limits, refused non-numbers,
 * linked levels, semitone snapping and redraw marks. Later tests check actions only the editor
 * triggers, unlocked reads against the last holder of the store lock, and MIDI values that wait
 * while the store is busy.
 */
#include "plugin/velto.h"

#include "plugin/plugin_rig.h"
#include "support/allocation_counter.h"
#include "support/case_names.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using test::dispatch;
using test::PluginRig;
using test::tick;

// One step of a 7-bit MIDI value on a 0..1 scale, so 127 steps make 1.
constexpr float kMidiStep = 1.0f / 127.0f;

// Modulation destination menu entries of each full scale.
constexpr float kPitchEntry = 10;     // 48 semitones
constexpr float kOctaveEntry = 37;    // 12 semitones
constexpr float kTwoOctaveEntry = 31; // 24: never snapped
constexpr float kLfoRateEntry = 20;   // 48.1, taken as 48 by the store
constexpr float kLevelEntry = 1;      // full scale 1

// Each test gets a fresh rig and plug-in. Rows of the tables below all run on the same plug-in,
// one after another.
class Store : public ::testing::Test
{
protected:
    using Library = void (*)(const PluginRig& rig);

    /// A plug-in on the fixture library, with what library adds to the rig's folders first.
    explicit Store(Library library = nullptr) : plugin(makeOn(rig, library)) {}

    // The library callback runs before rig.make, so the files it writes are already in the folders
    // when the plug-in loads its presets.
    static std::unique_ptr<CVelto> makeOn(const PluginRig& rig, Library library)
    {
        if (library)
            library(rig);
        return rig.make();
    }

    // Returns the live current program of the zone by reference. The helpers below read and write
    // it without taking the store lock.
    ParamProgramme_2_0& program() { return currentProgram(plugin->zone()); }
    float layer(int32_t l, int32_t field) { return program().layers[l].Valeurs[field]; }
    // Writes the field in every layer, so a check does not depend on which layers the store edits.
    void setLayer(int32_t field, float v)
    {
        for (Layer_1_0& l : program().layers)
            l.Valeurs[field] = v;
    }
    // Treats the program as one flat array of floats through floatAt. The positions are those
    // parameterSlot reports for Program storage, for example 1776 for index 79.
    float programFloat(int32_t position) { return *floatAt(program(), position); }

    /// One MIDI message through processEvents, then one processing block that hands queued events over.
    void midi(unsigned char status, unsigned char data1, unsigned char data2 = 0)
    {
        // The status and data bytes sit in the event's MIDI data array; a fourth byte of 0 and
        // zero counters complete it.
        vst2::MidiEvent event{
            vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {status, data1, data2, 0}, 0, 0, 0, 0};
        vst2::EventListStorage<1> list;
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<vst2::Event*>(&event);
        dispatch(*plugin, vst2::effProcessEvents, 0, 0, list.list());
        std::vector<float> left(16), right(16);
        float* outputs[2] = {left.data(), right.data()};
        vst2::Descriptor* d = plugin->getDescriptor();
        // The block after dispatch is what hands queued controller values over, so a test can read
        // the result as soon as midi returns.
        d->processReplacing(d, nullptr, outputs, 16);
    }
    /// One processing block of 16 samples.
    void block()
    {
        std::vector<float> left(16), right(16);
        float* outputs[2] = {left.data(), right.data()};
        vst2::Descriptor* d = plugin->getDescriptor();
        d->processReplacing(d, nullptr, outputs, 16);
    }

    // Declared before plugin, so the rig exists when plugin's initialiser calls makeOn on it.
    PluginRig rig;
    std::unique_ptr<CVelto> plugin;
};

TEST_F(Store, ALayerChangeReachesEveryEditedLayerAndReadsBackFromTheShownOne)
{
    // Index 0 is layer field 1. At start-up every layer is in the edit set, so all of them take
    // the value.
    plugin->setParameter(0, 0.25f);
    for (int32_t l = 0; l < kLayerCount; ++l)
        EXPECT_EQ(layer(l, 1), 0.25f) << l;
    EXPECT_EQ(plugin->getParameter(0), 0.25f);

    // Leaves only layer 3 in the edit set. The shown layer is still 0, so getParameter keeps
    // reading 0.25 until setLayerCourant(3).
    for (int32_t l = 0; l < kLayerCount; ++l)
        plugin->setEditionLayer(l, l == 3 ? 1 : 0);
    plugin->setParameter(0, 0.75f);
    for (int32_t l = 0; l < kLayerCount; ++l)
        EXPECT_EQ(layer(l, 1), l == 3 ? 0.75f : 0.25f) << l;
    EXPECT_EQ(plugin->getParameter(0), 0.25f);
    plugin->setLayerCourant(3);
    EXPECT_EQ(plugin->getParameter(0), 0.75f);
    // TestCurrentVoiceEdit follows the shown layer for most indices: index 5 gives 1 while edited
    // layer 3 is shown and 0 once the unedited layer 0 is.
    EXPECT_EQ(plugin->TestCurrentVoiceEdit(5), 1);
    plugin->setLayerCourant(0);
    EXPECT_EQ(plugin->TestCurrentVoiceEdit(5), 0);
    EXPECT_EQ(plugin->TestCurrentVoiceEdit(0), 1);   // oscillator 1 range of the voice list starts at 1
    EXPECT_EQ(plugin->TestCurrentVoiceEdit(120), 0); // second block of voice indices
    EXPECT_EQ(plugin->TestCurrentVoiceEdit(72), 1);  // a keyboard value
}

// stored is the float found in the program and readBack what getParameter returns. The two differ
// only where the store keeps a value transformed.
struct StoreCase
{
    const char* what;
    int32_t index;
    float value;
    int32_t position; // float of the current program (-1: a zone value, read through getParameter)
    float stored;
    float readBack;
};

// Keyboard values sit in the program floats from 1729 on. Index 219, keyboard position 0, is at
// 1729; index 173, position 38, is at 1767. The stick minus keeps 1 − v, so 0.2 is found as 0.8.
constexpr StoreCase kStoreCases[] = {
    {"general on/off", 186, 0.3f, 0, 0.3f, 0.3f},
    {"stick minus is stored inverted", 79, 0.2f, 1776, 0.8f, 0.2f},
    {"stick vertical", 78, 0.6f, 1775, 0.6f, 0.6f},
    {"play mode", 219, 0.4f, 1729, 0.4f, 0.4f},
    {"keyboard hold", 173, 1.0f, 1729 + 38, 1.0f, 1.0f},
    {"mask switch", 187, 1.0f, 1872, 1.0f, 1.0f},
    {"equaliser gain", 104, 0.9f, 1918, 0.9f, 0.9f},
    {"a host's value is held at the range", 75, 1.7f, 1770, 1.0f, 1.0f},
    {"an option", 321, 1.0f, -1, 1.0f, 1.0f},
    {"overdrive option", 508, 1.0f, -1, 1.0f, 1.0f},
};

TEST_F(Store, StoresEachKindWhereItLivesAndReadsItBack)
{
    for (const StoreCase& c : kStoreCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kStoreCases, c));
        plugin->setParameter(c.index, c.value);
        if (c.position >= 0)
        {
            EXPECT_FLOAT_EQ(programFloat(c.position), c.stored) << c.what;
        }
        EXPECT_FLOAT_EQ(plugin->getParameter(c.index), c.readBack) << c.what;
    }
    // The two zone rows are read back here from their named zone fields: index 321 reaches
    // incrWheel and 508 reaches overdrive.
    EXPECT_EQ(plugin->zone().incrWheel, 1.0f);
    EXPECT_EQ(plugin->zone().overdrive, 1.0f);
}

struct HostValueCase
{
    const char* what;
    int32_t index;
    float value;
    float readBack;
};

// Each index has its own range. Most hold to [0, 1]. Menus stop at their last entry: 219 at 10,
// 221 at 15, 231 at 2, 331 at 6, 320 at 2. Linked levels such as index 2 reach 2. Index 79 holds
// the host's 2 to 1 before inverting.
constexpr HostValueCase kHostValueCases[] = {
    {"delay damping above its range", 85, 2.0f, 1.0f},
    {"delay damping below it", 85, -1.0f, 0.0f},
    {"balance at the largest float", 51, 3.4e38f, 1.0f},
    {"envelope sustain far beyond", 19, 1e30f, 1.0f},
    {"the voice-count menu", 221, 1e30f, 15.0f},
    {"a play mode past the menu", 219, 11.0f, 10.0f},
    {"a play mode of the menu", 219, 7.0f, 7.0f},
    {"the start quantisation's next half bar", 231, 2.0f, 2.0f},
    {"a quantisation past the menu", 231, 3.0f, 2.0f},
    {"a linked level may pass 1", 2, 1.5f, 1.5f},
    {"but stays below 2", 2, 1e30f, 2.0f},
    {"the stick minus, stored inverted", 79, 2.0f, 1.0f},
    {"an LFO rate shortcut", 460, -1e30f, 0.0f},
    {"the grouping menu", 331, 9.0f, 6.0f},
    {"a skin past the three", 320, 3.0f, 2.0f},
};

// A host may send anything (setParameter); the editor's own changes take the same way in.
TEST_F(Store, HostValuesAreHeldInsideTheRangeOfWhatTheIndexStores)
{
    // Every row runs twice, once through each entry point, so both must limit the same way.
    for (bool fromEditor : {false, true})
        for (const HostValueCase& c : kHostValueCases)
        {
            SCOPED_TRACE(velto::test::rowTrace(kHostValueCases, c));
            SCOPED_TRACE(fromEditor ? "from the editor" : "from the host");
            if (fromEditor)
                plugin->setParameterAutomated(c.index, c.value);
            else
                plugin->setParameter(c.index, c.value);
            EXPECT_EQ(plugin->getParameter(c.index), c.readBack);
        }
}

TEST_F(Store, ValuesThatAreNoNumbersAreRefused)
{
    // A known value first, so a refused store shows as 0.25 left untouched. Infinity is refused
    // here, whereas a finite 1e30 is limited instead.
    plugin->setParameter(85, 0.25f);
    for (float refused : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()})
    {
        plugin->setParameter(85, refused);
        plugin->setParameterAutomated(85, refused);
        EXPECT_EQ(plugin->getParameter(85), 0.25f);
    }
}

TEST_F(Store, IndicesWithoutStorageChangeNothingAndReadZero)
{
    // A copy of the whole zone taken before the loop is compared byte for byte after it: none of
    // these indices may write anywhere in the zone.
    const auto before = std::make_unique<ZoneChunk_2_0>(plugin->zone());
    for (int32_t index : {-1, 190, 224, 317, 333, 362, 365, 433, 445, 498, 521, 600})
    {
        plugin->setParameter(index, 0.9f);
        EXPECT_EQ(plugin->getParameter(index), 0.0f) << index;
    }
    EXPECT_EQ(std::memcmp(before.get(), &plugin->zone(), sizeof(ZoneChunk_2_0)), 0);
    // Index 188, the manual start request, has an effect (see ManualRequestsWaitForEachOther) yet
    // also reads 0.
    EXPECT_EQ(plugin->getParameter(188), 0.0f);
}

TEST_F(Store, TheSelectorIndicesChooseTheProgramThatLaterChangesReach)
{
    // Index 428 works inverted: 0 chooses program B (selector 1) and 1 chooses A. Index 429 reads
    // the selector directly.
    plugin->setParameter(428, 0.0f);
    EXPECT_EQ(plugin->zone().selector, 1.0f);
    EXPECT_EQ(plugin->getParameter(428), 0.0f);
    EXPECT_EQ(plugin->getParameter(429), 1.0f);
    // Index 8 is layer field 29, now written into program B while A keeps its own value.
    plugin->setParameter(8, 0.123f);
    EXPECT_EQ(plugin->zone().programs[kProgramB].layers[0].Valeurs[29], 0.123f);
    EXPECT_NE(plugin->zone().programs[kProgramA].layers[0].Valeurs[29], 0.123f);

    plugin->setParameter(428, 1.0f);
    EXPECT_EQ(plugin->zone().selector, 0.0f);
    EXPECT_EQ(plugin->getParameter(428), 1.0f);
    EXPECT_NE(plugin->getParameter(8), 0.123f);
    // Index 318 also chooses the program: 0.7 reads back as 1, and 429 at 0.2 brings it to 0, so
    // both are held to a whole program.
    plugin->setParameter(318, 0.7f);
    EXPECT_EQ(plugin->getParameter(318), 1.0f);
    plugin->setParameter(429, 0.2f);
    EXPECT_EQ(plugin->getParameter(318), 0.0f);
}

struct LinkCase
{
    const char* what;
    bool alt;
    int32_t index;
    float value;
    float filterLevels[3]; // layer fields 12, 26, 112 afterwards (start 0.5, 0.3, 0.0)
};

// With alt held, each other level that is not at 0 moves by the same step. Index 6 takes field 26
// from 0.3 to 0.4, so field 12 goes from 0.5 to 0.6 while field 112 stays at 0. Index 2 takes
// field 12 from 0.5 to 0.2, a step of −0.3, so field 26 goes from 0.3 to 0.
constexpr LinkCase kLinkCases[] = {
    {"index 6 moves the oscillator 1 level, not the silent noise", true, 6, 0.4f, {0.6f, 0.4f, 0.0f}},
    {"index 2 moves oscillator 2 only", true, 2, 0.2f, {0.2f, 0.0f, 0.0f}},
    {"without alt nothing moves", false, 6, 0.4f, {0.5f, 0.4f, 0.0f}},
};

TEST_F(Store, LevelLinksMoveTheOtherLevelsThatAreNotSilent)
{
    for (const LinkCase& c : kLinkCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kLinkCases, c));
        // The rows share one plug-in, so the three levels are reset in every layer before each
        // row.
        setLayer(12, 0.5f);
        setLayer(26, 0.3f);
        setLayer(112, 0.0f);
        // 0x40 is the alt state passed to setEtatAltCommande. Without it, the third row shows
        // index 6 moving only field 26.
        plugin->setEtatAltCommande(c.alt ? 0x40 : 0);
        plugin->setParameter(c.index, c.value);
        for (int32_t l = 0; l < kLayerCount; ++l)
        {
            EXPECT_FLOAT_EQ(layer(l, 12), c.filterLevels[0]) << c.what;
            EXPECT_FLOAT_EQ(layer(l, 26), c.filterLevels[1]) << c.what;
            EXPECT_FLOAT_EQ(layer(l, 112), c.filterLevels[2]) << c.what;
        }
    }
}

// A fader moved up with alt and down without it lifts its linked level once more each time: the link holds
// what it moves inside the level's range.
TEST_F(Store, LevelLinksHoldTheLevelsTheyMoveInsideTheirRange)
{
    setLayer(12, 0.0f);
    setLayer(26, 0.8f);
    // The first press lifts field 12 from 0 to 1, a step of 1 that carries field 26 from 0.8 to
    // 1.8. The release without alt leaves field 26 there. The next press would take it to 2.8, so
    // it is held at 2, and it stays 2 for the remaining presses.
    for (int press = 0; press < 4; ++press)
    {
        plugin->setEtatAltCommande(0x40);
        plugin->setParameter(2, 1.0f);
        plugin->setEtatAltCommande(0);
        plugin->setParameter(2, 0.0f);
    }
    for (int32_t l = 0; l < kLayerCount; ++l)
        EXPECT_EQ(layer(l, 26), 2.0f) << "layer " << l;
}

TEST_F(Store, DelayPairsMoveTogetherWithAltInsideTheirRange)
{
    *floatAt(program(), 1892) = 0.5f;
    *floatAt(program(), 1893) = 0.7f;
    plugin->setEtatAltCommande(0x40);
    // With alt, index 81 (float 1892) moves from 0.5 to 0.9, and its partner 1893 follows by the
    // same 0.4, from 0.7 to 1.1.
    plugin->setParameter(81, 0.9f);
    EXPECT_FLOAT_EQ(programFloat(1892), 0.9f);
    EXPECT_FLOAT_EQ(programFloat(1893), 1.1f);
    // Index 81 takes 2, a step of 1.1 from 0.9, which would put 1893 at 2.2.
    plugin->setParameter(81, 2.0f); // the partner would pass 2
    EXPECT_EQ(programFloat(1893), 2.0f);
    // The step back is −1.1, and it starts from the held 2, so the partner lands at 0.9 rather
    // than 1.1.
    plugin->setParameter(81, 0.9f);
    EXPECT_FLOAT_EQ(programFloat(1893), 0.9f);
    plugin->setParameter(87, 0.1f); // cross feedbacks
    EXPECT_FLOAT_EQ(programFloat(1898), 0.1f);
    plugin->setEtatAltCommande(0);
    // Without alt, a change of index 82 leaves 1892 at 0.9.
    plugin->setParameter(82, 0.2f);
    EXPECT_FLOAT_EQ(programFloat(1892), 0.9f);
}

struct SnapCase
{
    const char* what;
    float destination;
    bool alt;
    bool rightClick;
    float value;
    float stored;
};

constexpr SnapCase kSnapCases[] = {
    {"12 semitones snap", kOctaveEntry, true, false, 0.6f, 14.0f / 24.0f},
    {"48 semitones snap", kPitchEntry, true, false, 0.4f, 38.0f / 96.0f},
    {"the LFO rate's 48.1 counts as 48", kLfoRateEntry, true, false, 0.6f, 58.0f / 96.0f},
    {"24 semitones never snap", kTwoOctaveEntry, true, false, 0.6f, 0.6f},
    {"other destinations never snap", kLevelEntry, true, false, 0.6f, 0.6f},
    {"without alt", kPitchEntry, false, false, 0.6f, 0.6f},
    {"a right click prevents it", kPitchEntry, true, true, 0.6f, 0.6f},
    {"a destination outside the menu has no scale", 75.0f, true, false, 0.6f, 0.6f},
    {"nor has a damaged one", std::numeric_limits<float>::quiet_NaN(), true, false, 0.6f, 0.6f},
};

TEST_F(Store, PitchModulationAmountsSnapToWholeSemitonesWithAlt)
{
    for (const SnapCase& c : kSnapCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kSnapCases, c));
        plugin->setEtatAltCommande(0);
        // Destinations are set with alt and right click released, so only the amounts below meet
        // the snapping rule.
        plugin->setParameter(208, c.destination); // matrix slot 1 destination
        plugin->setParameter(191, c.destination); // bend down destination
        plugin->setEtatAltCommande(c.alt ? 0x40 : 0);
        plugin->setEtatClicDroit(c.rightClick ? 0x08 : 0);
        // Indices 45 and 60 are the amounts for those two destinations. They are checked in layer
        // 0, field 168, and layer 7, field 88.
        plugin->setParameter(45, c.value);
        plugin->setParameter(60, c.value);
        EXPECT_FLOAT_EQ(layer(0, 168), c.stored) << c.what;
        EXPECT_FLOAT_EQ(layer(7, 88), c.stored) << c.what;
    }
    plugin->setEtatAltCommande(0);
    plugin->setEtatClicDroit(0);
    // Direct call with the same numbers: 0.6 at scale 12 with the flag set gives 14/24 ≈
    // 0.5833333. A scale of 24, or a flag of 0, returns the value unchanged.
    EXPECT_FLOAT_EQ(plugin->ParamVersTuneModulation(0.6f, 12.0f, 1), 0.5833333f);
    EXPECT_EQ(plugin->ParamVersTuneModulation(0.6f, 24.0f, 1), 0.6f);
    EXPECT_EQ(plugin->ParamVersTuneModulation(0.6f, 12.0f, 0), 0.6f);
}

TEST_F(Store, LfoRateShortcutsFollowTheirSourceInTheFirstLayer)
{
    struct Shortcut
    {
        int32_t index, sourceField;
    };
    // Each shortcut index writes one of three rate fields, chosen by its source field's value:
    // here 0.1 selects field 115, 0.5 field 128 and 0.9 field 141.
    const Shortcut shortcuts[] = {{460, 104}, {461, 103}, {462, 102}};
    for (const Shortcut& s : shortcuts)
    {
        SCOPED_TRACE(velto::test::rowTrace(shortcuts, s));
        const float sources[] = {0.1f, 0.5f, 0.9f};
        const int32_t rates[] = {115, 128, 141};
        for (int i = 0; i < 3; ++i)
        {
            setLayer(s.sourceField, sources[i]);
            // Each pair of shortcut and step gets a different rate, for example 0.05·2 + 0.01·1 =
            // 0.11 for index 461 at i = 1, so a write to the wrong field shows.
            const float rate = 0.05f * static_cast<float>(i + 1) + 0.01f * static_cast<float>(s.index - 460);
            plugin->setParameter(s.index, rate);
            for (int32_t l = 0; l < kLayerCount; ++l)
                EXPECT_FLOAT_EQ(layer(l, rates[i]), rate);
            EXPECT_EQ(plugin->getParameter(s.index), layer(0, rates[i]));
        }
    }
}

TEST_F(Store, ManualRequestsWaitForEachOther)
{
    // A start is requested only above 0.5.
    plugin->setParameter(188, 0.5f); // not above 0.5
    EXPECT_FALSE(plugin->manualStartRequested());
    plugin->setParameter(189, 1.0f);
    EXPECT_TRUE(plugin->manualStopRequested());
    // While the stop request from 189 is pending, a full start value still does not request a
    // start.
    plugin->setParameter(188, 1.0f);
    EXPECT_FALSE(plugin->manualStartRequested());
}

TEST_F(Store, TheMeasureChoiceRemembersItsPreviousValue)
{
    *floatAt(program(), 1874) = 0.3f;
    // The value index 227 replaces is kept as previousMeasure before 0.8 is stored.
    plugin->setParameter(227, 0.8f);
    EXPECT_EQ(plugin->previousMeasure(), 0.3f);
    EXPECT_EQ(programFloat(1874), 0.8f);
}

TEST_F(Store, ChangesFromElsewhereAreMarkedForRedrawUpToIndex490)
{
    // The start-up reprogramming stores every parameter from elsewhere too: the editor shows the loaded
    // program when it first idles, and MIDI values program the engine from the start.
    EXPECT_TRUE(plugin->redrawMarked(5));
    EXPECT_EQ(plugin->engineProgramming(), 1);
    // Clears the start-up marks, so the marks checked below come only from these calls.
    plugin->clearRedrawMarks();
    plugin->setParameter(5, 0.5f);
    plugin->setParameter(509, 0.5f);
    plugin->setParameter(-3, 0.5f);
    EXPECT_TRUE(plugin->redrawMarked(5));
    // Index 509 is above 490, so it is stored but not marked.
    EXPECT_FALSE(plugin->redrawMarked(509));
    EXPECT_EQ(plugin->redrawPending(), 1);
    // Index 509 is layer field 154. It reaches layer 4 because every layer is still in the edit
    // set.
    EXPECT_EQ(layer(4, 154), 0.5f);
    // Every setParameter call has returned, so the depth count is back at 0.
    EXPECT_EQ(plugin->setParameterDepth(), 0);
    EXPECT_EQ(plugin->engineProgramming(), 1);

    plugin->setParameterAutomated(6, 0.5f); // an editor change updates the editor itself
    EXPECT_FALSE(plugin->redrawMarked(6));
    EXPECT_EQ(layer(0, 26), 0.5f);
}

TEST_F(Store, TheHostReachesTheStoreThroughTheDescriptor)
{
    vst2::Descriptor* d = plugin->getDescriptor();
    // The host's callback takes the same path as setParameter: index 12 lands in layer field 35 of
    // every layer, checked in layer 5.
    d->setParameter(d, 12, 0.33f);
    EXPECT_EQ(layer(5, 35), 0.33f);
    EXPECT_EQ(d->getParameter(d, 12), 0.33f);
    EXPECT_EQ(d->getParameter(d, 700), 0.0f);

    // Bypass and general on/off are opposite: bypass 1 reads as 0 at index 186, and bypass 0 reads
    // as 1.
    dispatch(*plugin, vst2::effSetBypass, 0, 1);
    EXPECT_EQ(plugin->getParameter(186), 0.0f);
    dispatch(*plugin, vst2::effSetBypass, 0, 0);
    EXPECT_EQ(plugin->getParameter(186), 1.0f);
}

TEST_F(Store, DisplayTextsReadTheValuesTheyDependOn)
{
    // The stick minus is stored inverted but reads back as given.
    plugin->setParameter(79, 0.25f);
    EXPECT_FLOAT_EQ(plugin->getParameter(79), 0.25f);
    // The text for amount 45 depends on the destination in 208. At 1.0, a pitch destination shows
    // its 48 semitones and a level destination shows 100.
    plugin->setParameter(208, kPitchEntry);
    EXPECT_STREQ(plugin->ConvertParamToValue(45, 1.0f), "48.00 semi tone");
    plugin->setParameter(208, kLevelEntry);
    EXPECT_STREQ(plugin->ConvertParamToValue(45, 1.0f), "100.00");
    plugin->setParameter(51, 0.5f);
    EXPECT_STREQ(plugin->ParamToValue(51), "Center");
}

TEST_F(Store, SetChunkReappliesTheZoneValuesOfTheRestoredState)
{
    // These zone values are changed before the chunk is taken, so the second plug-in can only get
    // them from the restored state.
    plugin->setParameter(318, 1.0f); // program B
    plugin->setParameter(8, 0.321f);
    plugin->setParameter(319, 1.0f);
    void* data = nullptr;
    const intptr_t size = dispatch(*plugin, vst2::effGetChunk, 0, 0, &data);
    std::vector<unsigned char> image(static_cast<const unsigned char*>(data),
                                     static_cast<const unsigned char*>(data) + size);

    auto other = rig.make();
    dispatch(*other, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
    EXPECT_EQ(other->getParameter(318), 1.0f);
    EXPECT_FLOAT_EQ(other->getParameter(8), 0.321f);
    EXPECT_EQ(other->getParameter(319), 1.0f);
    // Restoring marks the zone indices 317 to 334 for redraw, and the mark stops at 335.
    for (int32_t i = 317; i <= 334; ++i)
        EXPECT_TRUE(other->redrawMarked(i)) << i;
    EXPECT_FALSE(other->redrawMarked(335));
    // The restored state leaves the host's program number at 0 and starts no fade.
    EXPECT_EQ(other->getProgram(), 0);
    EXPECT_EQ(other->fade().FonduEnCours.load(), 0);
}

// Every index, from the host and from the editor, with values the store does not limit: nothing reads or
// writes outside the state (ASan, UBSan), and every read stays answerable.
TEST_F(Store, EveryIndexTakesAnyValue)
{
    const float values[] = {0.0f,
                            1.0f,
                            -3.5f,
                            0.49f,
                            1e30f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    // Indices run from −2 to 523, past both ends of the used range, and each value goes through
    // both entry points plus both reads.
    for (float v : values)
        for (int32_t index = -2; index <= 523; ++index)
        {
            plugin->setParameter(index, v);
            plugin->setParameterAutomated(index, v);
            (void)plugin->getParameter(index);
            (void)plugin->ParamToValue(index);
        }
    EXPECT_EQ(plugin->setParameterDepth(), 0);
    EXPECT_EQ(plugin->getParameter(600), 0.0f);
}

// ---------------------------------------------------------------------------------------------------------
// Editor-side actions

TEST_F(Store, EditingThePlayModeMarksTheProgramModified)
{
    program().modified = 0;
    plugin->setParameter(219, 0.3f);
    // A change from the host stores the play mode without marking the program modified. Only the
    // editor's change marks it and asks the editor to redraw as dirty.
    EXPECT_EQ(program().modified, 0);
    plugin->setParameterAutomated(219, 0.3f);
    EXPECT_EQ(program().modified, 1);
    EXPECT_EQ(plugin->editorDirtyRequest(), 1);
}

TEST_F(Store, ALocatorSwitchedOffFromTheEditorReturnsToTheWholeWindow)
{
    // Locator indices come five per locator, so + 20 addresses locator 4, whose floats sit at each
    // array's base + 4 (1788 + 4 = 1792).
    const auto locator = [&](int32_t array) { return programFloat(array + 4); }; // locator 4
    plugin->setParameter(239 + 20, 1.0f);
    plugin->setParameter(237 + 20, 0.3f);
    plugin->setParameter(238 + 20, 0.6f);
    plugin->setParameter(240 + 20, 0.9f);
    plugin->setParameter(239 + 20, 0.0f); // from elsewhere: the window stays
    EXPECT_FLOAT_EQ(locator(1788), 0.3f);
    EXPECT_FLOAT_EQ(locator(1836), 0.9f);

    plugin->setParameter(239 + 20, 1.0f);
    // Switching off from the editor resets the window: start 0, end 1 (array 1804), and 0.5 in
    // arrays 1836 and 1852.
    plugin->setParameterAutomated(239 + 20, 0.0f);
    EXPECT_EQ(locator(1788), 0.0f);
    EXPECT_EQ(locator(1804), 1.0f);
    EXPECT_EQ(locator(1836), 0.5f);
    EXPECT_EQ(locator(1852), 0.5f);
    EXPECT_EQ(locator(1820), 0.0f);
}

TEST_F(Store, ANewMeasureRescalesTheActiveLocators)
{
    *floatAt(program(), 1874) = 0.3f; // the second choice
    plugin->setParameter(239, 1.0f);
    plugin->setParameter(237, 0.4f);
    plugin->setParameter(238, 0.8f);
    *floatAt(program(), 1789) = 0.6f;         // locator 1 is off and stays
    // Moving from the second measure choice to the fourth halves active locator 0: its start goes
    // from 0.4 to 0.2 and its end from 0.8 to 0.4.
    plugin->setParameterAutomated(227, 0.9f); // the fourth: 2/4
    EXPECT_FLOAT_EQ(programFloat(1788), 0.2f);
    EXPECT_FLOAT_EQ(programFloat(1804), 0.4f);
    EXPECT_FLOAT_EQ(programFloat(1789), 0.6f);
    // Back to one unit (4/1): the start moves while the end still holds its old value, so it stays 0.04
    // before the old end; the end is not limited to 1.
    plugin->setParameterAutomated(227, 0.1f);
    // Four times 0.2 would be 0.8, past the old end of 0.4, so the start stops at 0.4 − 0.04 =
    // 0.36. The end then scales from 0.4 to 1.6.
    EXPECT_FLOAT_EQ(programFloat(1788), 0.36f);
    EXPECT_FLOAT_EQ(programFloat(1804), 1.6f);
}

TEST_F(Store, TheCopyButtonCopiesOncePerPress)
{
    plugin->setParameter(8, 0.11f);
    // A press from the editor copies the shown program A over B. Index 8 wrote every layer, so
    // layer 2 of B now holds 0.11.
    plugin->setParameterAutomated(362, 1.0f);
    EXPECT_EQ(plugin->zone().programs[kProgramB].layers[2].Valeurs[29], 0.11f);
    plugin->setParameter(8, 0.22f);
    plugin->setParameterAutomated(362, 1.0f); // still held
    EXPECT_EQ(plugin->zone().programs[kProgramB].layers[2].Valeurs[29], 0.11f);
    plugin->setParameterAutomated(362, 0.0f);
    // Only a release followed by a new press copies again, bringing the newer 0.22 across.
    plugin->setParameterAutomated(362, 1.0f);
    EXPECT_EQ(plugin->zone().programs[kProgramB].layers[2].Valeurs[29], 0.22f);
}

TEST_F(Store, SwitchingProgramsFromTheEditorStartsAProgramChange)
{
    // A restored state cuts the start-up fade short, and the next block reprograms the engine.
    void* data = nullptr;
    const intptr_t size = dispatch(*plugin, vst2::effGetChunk, 0, 0, &data);
    std::vector<unsigned char> image(static_cast<const unsigned char*>(data),
                                     static_cast<const unsigned char*>(data) + size);
    // Restoring a state cuts the start-up fade short, and the block after it reprograms the
    // engine, so the ASSERTs below start from a fade that is neither running nor done.
    dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
    block();
    ASSERT_EQ(plugin->fade().FonduEnCours.load(), 0);
    ASSERT_EQ(plugin->fade().FonduTermine.load(), 0);
    // The editor choosing program B starts a program change: the fade flags go up while the host's
    // program number stays 0.
    plugin->setParameterAutomated(429, 1.0f);
    EXPECT_EQ(plugin->zone().selector, 1.0f);
    EXPECT_EQ(plugin->fade().FonduEnCours.load(), 1);
    EXPECT_EQ(plugin->fade().FonduTermine.load(), 1);
    EXPECT_EQ(plugin->getProgram(), 0);
    EXPECT_TRUE(plugin->redrawMarked(429)); // the change now counts as a program change
}

TEST_F(Store, OptionsChangedFromTheEditorAreWrittenToTheOptionsFile)
{
    plugin->setParameter(321, 1.0f);
    // A change from the host writes no options file; the editor's change writes it with the wheel
    // option's line.
    EXPECT_FALSE(std::ifstream(rig.userFolder() + "options").good());
    plugin->setParameterAutomated(321, 1.0f);
    std::ifstream file(rig.userFolder() + "options");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("INCR_WHEEL#1"), std::string::npos) << text.str();
}

// The editor's mark (ProgramEnCours at 0) belongs to the editor's thread: a host's setParameter landing
// in its window, on the host's own thread, is stored and marked for the next idle but runs no editor-side
// action. Both windows are held open deterministically: the options menu's, and setParameterAutomated's
// (its thread waits inside the change for the store lock, which this thread holds).
TEST_F(Store, AHostChangeInsideTheEditorsWindowRunsNoEditorAction)
{
    constexpr int32_t kWheelOption = 321; // the editor's change writes the options file
    constexpr int32_t kCopyButton = 362;  // the editor's change copies the shown program over the other
    const std::string options = rig.userFolder() + "options";
    // Run from a thread other than the one that set the mark, these host changes must be stored
    // and marked but must neither copy the program nor write the options file.
    const auto hostChanges = [&]
    {
        plugin->clearRedrawMarks();
        plugin->setParameter(8, 0.11f);
        plugin->setParameter(kCopyButton, 1.0f);
        plugin->setParameter(kWheelOption, 1.0f);
        EXPECT_FALSE(std::ifstream(options).good());
        EXPECT_NE(plugin->zone().programs[kProgramB].layers[2].Valeurs[29], 0.11f);
        EXPECT_TRUE(plugin->redrawMarked(kWheelOption));
        EXPECT_TRUE(plugin->redrawMarked(kCopyButton));
        plugin->setParameter(kCopyButton, 0.0f);
    };

    // The options menu's window: the mark stays up between its own changes.
    plugin->SetProgramEnCours(0);
    // A new thread stands for the host, while this thread holds the mark at 0 as the editor would.
    std::thread(hostChanges).join();
    // The same call from the thread that set the mark counts as the editor's, so the options file
    // appears.
    plugin->setParameter(kWheelOption, 1.0f); // the mark's own thread: an editor change
    EXPECT_TRUE(std::ifstream(options).good());
    plugin->SetProgramEnCours(1);
    std::filesystem::remove(options);

    // setParameterAutomated's window.
    {
        // Holding the store makes the editor thread's setParameterAutomated wait inside the
        // change, after its depth count has gone up.
        std::unique_lock<platform::ClaimableMutex> store(plugin->storeLock());
        std::thread editor([&] { plugin->setParameterAutomated(6, 0.4f); });
        // Waits until the editor thread has entered the change, which opens the window the host
        // changes must fall into.
        while (plugin->setParameterDepth() == 0)
            std::this_thread::yield();
        // The host changes run on this thread, which holds the store, while the editor's change is
        // still open.
        hostChanges();
        store.unlock();
        editor.join();
    }
    EXPECT_EQ(layer(0, 26), 0.4f);
    EXPECT_FALSE(plugin->redrawMarked(6)); // the editor's change still reached the editor at once
}

// The editor's thread latches modifier keys while a host stores from its own thread.
TEST_F(Store, ModifierKeysAndHostChangesRunSideBySide)
{
    constexpr int32_t kAltAndLeft = 0xc0 | 0x02;
    std::atomic<bool> done{false};
    // The editor thread presses and releases 200 times at index 5, while this thread keeps storing
    // and reading from the host side.
    std::thread editor(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                plugin->IndiqueBoutons(kAltAndLeft, 5);
                plugin->IndiqueBoutons(0, 5);
            }
            done = true;
        });
    // The host side loops until the editor thread is done, so both keep running side by side for
    // all 200 rounds.
    while (!done)
    {
        plugin->setParameter(6, 0.5f);
        (void)plugin->ParamToValue(44);
    }
    editor.join();
    // Index 5, given with every press, is the index left current.
    EXPECT_EQ(plugin->RetourneIndexEnCours(), 5);
}

TEST_F(Store, PreviousAndNextPresetStepThroughTheGroupAndWrap)
{
    CGestionPreset& library = plugin->libraries().GestionPresetProgramme;
    const int32_t count = library.RetourneNombrePresetCourant();
    ASSERT_GT(count, 1);
    const int32_t first = library.RetournePresetCourant();
    plugin->setParameterAutomated(434, 1.0f);
    // Index 434 steps forward and wraps at count, so from the last preset it goes to the first.
    EXPECT_EQ(library.RetournePresetCourant(), (first + 1) % count);
    plugin->setParameterAutomated(434, 0.0f); // a release does nothing
    EXPECT_EQ(library.RetournePresetCourant(), (first + 1) % count);
    plugin->setParameterAutomated(433, 1.0f);
    plugin->setParameterAutomated(433, 1.0f);
    // Each 1.0 of index 433 steps back, even with no release between them. Two steps from first +
    // 1 end at first − 1; adding count makes first = 0 wrap to count − 1.
    EXPECT_EQ(library.RetournePresetCourant(), (first + count - 1) % count);
}

TEST_F(Store, LocatorSelectionReadsBackPerLocator)
{
    // Index 239 + 15 switches locator 3 on. Index 346 + n selects locator n, and it reads 1 only
    // while that locator is active.
    plugin->setParameter(239 + 5 * 3, 1.0f);
    plugin->setParameter(346 + 3, 1.0f);
    plugin->setParameter(346 + 4, 1.0f); // inactive
    EXPECT_EQ(plugin->getParameter(346 + 3), 1.0f);
    EXPECT_EQ(plugin->getParameter(346 + 4), 0.0f);
}

TEST_F(Store, PresetInformationChoicesReadTheirPositionInTheLibrarysLists)
{
    const CGestionPreset& library = plugin->libraries().GestionPresetProgramme;
    const ListeChampPreset& banks = library.fieldList(1);
    const InfoPreset& info = program().programInfo;
    float expected = -1.0f;
    // The expected value is the position of the program's bank text in list 1, which is what index
    // 383 must read.
    for (int32_t i = 0; i < banks.Nbr; ++i)
        if (std::strcmp(banks.Elements[static_cast<std::size_t>(i)].Texte, info.NomBanque) == 0)
            expected = static_cast<float>(i);
    ASSERT_GE(expected, 0.0f) << info.NomBanque;
    EXPECT_EQ(plugin->getParameter(383), expected);
    {
        // Written as the plug-in writes the zone: under the store, whose release publishes what readers see.
        const std::lock_guard<platform::ClaimableMutex> lock(plugin->storeLock());
        std::strcpy(program().programInfo.NomAuteur, "nobody has this name");
    }
    // An author text found in no list reads as −1 at index 384.
    EXPECT_EQ(plugin->getParameter(384), -1.0f);
}

// ---------------------------------------------------------------------------------------------------------
// What readers read

constexpr int kUserPresets = 23;

/// The information file of user preset 1001 + n, whose texts sort in an order of their own field by field, so
/// that each field list holds an entry for every preset.
std::string userInformation(int n)
{
    // 23 is prime and every step used is smaller than it, so n × step mod 23 gives each preset a
    // different number in each field. For n = 3 and step 5 that is 15, giving "Bank 15". The
    // leading zero below 10 keeps text order equal to number order.
    const auto text = [n](const char* field, int step)
    {
        const int k = (n * step) % kUserPresets;
        return std::string(field) + (k < 10 ? " 0" : " ") + std::to_string(k);
    };
    // The file number 1001 + n is the same one userPresets uses for the file name, and each preset
    // gets its own identifier, 5000 + n.
    return "!NOM_PRESET#" + text("Preset", 1) + "#\n!NOM_BANQUE#" + text("Bank", 5) + "#\n!NOM_AUTEUR#" +
           text("Author", 7) + "#\n!NOM_PROJET#" + text("Project", 11) + "#\n!NOM_GENRE#" +
           text("Genre", 13) + "#\n!NOM_TYPE#" + text("Type", 17) + "#\n!NOM_FEELING#" + text("Feeling", 19) +
           "#\n!IDENTIFICATEUR#" + std::to_string(5000 + n) + "#\n!USINE#00#\n!NUMERO_PRESET#" +
           std::to_string(1001 + n) + "#\n";
}

/// A plug-in on a library of user presets whose texts all differ, and what its readers read.
class Readers : public Store
{
protected:
    // Passes userPresets as the library callback, so the files exist before the plug-in is made.
    Readers() : Store(&userPresets) {}

    // Writes 23 user presets. Each one has its own information file and a copy of the factory
    // preset body.
    static void userPresets(const PluginRig& rig)
    {
        std::filesystem::create_directories(rig.userFolder());
        const std::string body = test::readFile(rig.bundle() + "/Factory/preset0000.prt");
        for (int n = 0; n < kUserPresets; ++n)
        {
            const std::string base = rig.userFolder() + "preset" + std::to_string(1001 + n);
            test::writeFile(base + ".inf", userInformation(n));
            test::writeFile(base + ".prt", body);
        }
    }

    /// Every index read without the store, as the last hold of the store left it, is what the holder reads;
    /// and each list choice is its text's place in its list, found by a walk of the list.
    void expectReadersReadWhatTheHolderReads()
    {
        // Values read while holding the store. The unlocked reads below must match them.
        std::array<float, kLastParameterIndex + 1> held{};
        {
            const std::lock_guard<platform::ClaimableMutex> lock(plugin->storeLock());
            for (int32_t i = 0; i <= kLastParameterIndex; ++i)
                held[static_cast<std::size_t>(i)] = plugin->getParameter(i);
            const InfoPreset& info = program().programInfo;
            // The choices' order: bank, author, genre, type, feeling, project.
            const std::array<std::pair<int, const char*>, 6> choices = {{{1, info.NomBanque},
                                                                         {0, info.NomAuteur},
                                                                         {3, info.NomGenre},
                                                                         {4, info.NomType},
                                                                         {5, info.NomFeeling},
                                                                         {2, info.NomProjet}}};
            const PresetLibraries& libraries = plugin->libraries();
            for (std::size_t c = 0; c < choices.size(); ++c)
            {
                const auto [list, text] = choices[c];
                // Choice c is index kProgramListChoices.first + c. Its value must be the position
                // a plain walk of the list finds for the text.
                EXPECT_EQ(held[kProgramListChoices.first + c],
                          walkedPosition(libraries.GestionPresetProgramme.fieldList(list), text))
                    << text;
                // The program's own texts must all be found in the program library's lists. The
                // sequencer lists are only required to agree with their walk.
                EXPECT_GE(held[kProgramListChoices.first + c], 0.0f) << text;
                EXPECT_EQ(held[kSequencerListChoices.first + c],
                          walkedPosition(libraries.GestionPresetSequencer.fieldList(list), text))
                    << text;
            }
        }
        for (int32_t i = 0; i <= kLastParameterIndex; ++i)
        {
            if (i == kParamKeyboardDisplay)
                continue;
            // Comparing bit patterns makes NaN and −0 count as different values rather than equal
            // or unequal by float rules.
            EXPECT_EQ(std::bit_cast<uint32_t>(plugin->getParameter(i)),
                      std::bit_cast<uint32_t>(held[static_cast<std::size_t>(i)]))
                << "index " << i << ": " << plugin->getParameter(i) << " for "
                << held[static_cast<std::size_t>(i)];
        }
    }

    // The comparison is limited to kInfoNameSize characters. −1 is returned when the text is
    // absent, matching what index 384 read for an unknown author.
    static float walkedPosition(const ListeChampPreset& list, const char* text)
    {
        for (std::size_t i = 0; i < list.Elements.size(); ++i)
            if (std::strncmp(list.Elements[i].Texte, text, kInfoNameSize) == 0)
                return static_cast<float>(i);
        return -1.0f;
    }

    /// A MIDI program change to the last preset of the library's last group, played until it is heard.
    void changeToTheLastPreset()
    {
        // The last group, sub-group and preset are looked up under the store, each as its count
        // minus one.
        int32_t group = 0, sub = 0, preset = 0;
        {
            const std::lock_guard<platform::ClaimableMutex> lock(plugin->storeLock());
            CGestionPreset& library = plugin->libraries().GestionPresetProgramme;
            group = library.RetourneNombreGroupe(kLevelGroup, 0) - 1;
            sub = library.RetourneNombreGroupe(kLevelSubGroup, group) - 1;
            preset = library.RetourneNombrePreset(kLevelSubGroup, sub, group) - 1;
            // The selection must land at or above 1001, the first number of the user presets
            // written above.
            ASSERT_GE(library.SelectionPreset(sub, group, preset), 1001);
        }
        const uint32_t heard = plugin->programChangesHeard();
        // Bank select in controllers 0 and 32, then the program change.
        midi(0xB0, 0, static_cast<unsigned char>(group));
        midi(0xB0, 32, static_cast<unsigned char>(sub));
        midi(0xC0, static_cast<unsigned char>(preset));
        // Plays up to 1000 blocks until the audio thread reports the change as heard.
        for (int i = 0; i < 1000 && plugin->programChangesHeard() == heard; ++i)
            block();
        ASSERT_NE(plugin->programChangesHeard(), heard);
    }
};

// A thread that never takes the store reads what the holder reads, whatever thread held it last and whatever
// it changed: the audio thread's program change, a rename and a sort choice that rebuild the lists, a store
// of one layer or of one MIDI value.
TEST_F(Readers, ReadWhatTheLastHoldOfTheStoreLeft)
{
    {
        SCOPED_TRACE("start-up");
        expectReadersReadWhatTheHolderReads();
    }
    {
        SCOPED_TRACE("a MIDI program change");
        const std::string before = program().programInfo.NomBanque;
        changeToTheLastPreset();
        // The last preset's bank text differs from the start-up one, so the lists the readers see
        // have really changed.
        EXPECT_NE(before, program().programInfo.NomBanque);
        expectReadersReadWhatTheHolderReads();
    }
    {
        SCOPED_TRACE("the program's author renamed in the library");
        {
            const std::lock_guard<platform::ClaimableMutex> lock(plugin->storeLock());
            const std::string author = program().programInfo.NomAuteur;
            // The rename runs under the store, as the plug-in's own writes do, and replaces the
            // current author in the program's information.
            plugin->libraries().GestionPresetProgramme.RenameChamp(
                1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, author.c_str(), "Zz Renamed", -1);
        }
        EXPECT_STREQ(program().programInfo.NomAuteur, "Zz Renamed");
        expectReadersReadWhatTheHolderReads();
    }
    for (const float sort : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(testing::Message() << "a sort choice " << sort);
        // Each sort choice of index 331 rebuilds the lists that the choice indices read.
        plugin->setParameter(331, sort);
        expectReadersReadWhatTheHolderReads();
    }
    {
        SCOPED_TRACE("a layer value stored into one layer");
        // Only layer 2 is edited and shown, so the store touches a single layer.
        for (int32_t l = 0; l < kLayerCount; ++l)
            plugin->setEditionLayer(l, l == 2 ? 1 : 0);
        plugin->setLayerCourant(2);
        plugin->setParameter(kParamFilterFreq, 0.125f);
        expectReadersReadWhatTheHolderReads();
    }
    {
        SCOPED_TRACE("a MIDI value stored by the audio thread");
        // A bend message is stored by the audio thread during the block in midi.
        midi(0xE0, 0, 0x30);
        expectReadersReadWhatTheHolderReads();
    }
}

// ---------------------------------------------------------------------------------------------------------
// MIDI performance controllers

struct MidiCase
{
    const char* what;
    unsigned char status, data1, data2;
    int32_t index;
    float readBack;
};

// Bend values are (data2 × 128 + data1) / 16384: 0x40 × 128 = 8192 gives 0.5. The wheel at index
// 79 is inverted, so 127 reads as 0. Controller 2, channel pressure and key pressure all write
// index 80. Rows on channels 3 and 5 read the same as channel 0. With the high bit dropped, 0xC0
// reads as 0x40 and 0x81 as controller 1.
const MidiCase kMidiCases[] = {
    {"bend centre", 0xE3, 0x00, 0x40, 78, 0.5f},
    {"bend top", 0xE0, 0x7f, 0x7f, 78, 16383.0f / 16384.0f},
    {"bend bottom", 0xE0, 0x00, 0x00, 78, 0.0f},
    {"wheel up", 0xB0, 1, 127, 79, 1.0f - 127.0f * kMidiStep},
    {"wheel down", 0xB0, 1, 0, 79, 1.0f},
    {"controller 2", 0xB5, 2, 64, 80, 64.0f * kMidiStep},
    {"channel pressure", 0xD0, 100, 0, 80, 100.0f * kMidiStep},
    {"key pressure", 0xA0, 60, 27, 80, 27.0f * kMidiStep},
    // Data bytes are read without their high bit.
    {"bend bytes with the high bit set", 0xE0, 0x80, 0xC0, 78, 0.5f},
    {"bend top with the high bit set", 0xE0, 0xff, 0xff, 78, 16383.0f / 16384.0f},
    {"wheel with the high bit set", 0xB0, 0x81, 0xff, 79, 1.0f - 127.0f * kMidiStep},
    {"controller 2 with the high bit set", 0xB0, 0x82, 0xC0, 80, 64.0f * kMidiStep},
    {"channel pressure with the high bit set", 0xD0, 0xE4, 0, 80, 100.0f * kMidiStep},
    {"key pressure with the high bit set", 0xA0, 60, 0x9B, 80, 27.0f * kMidiStep},
};

TEST_F(Store, PerformanceControllersWriteTheJoystickParameters)
{
    plugin->clearRedrawMarks(); // the start-up reprogramming marked them
    for (const MidiCase& c : kMidiCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kMidiCases, c));
        midi(c.status, c.data1, c.data2);
        EXPECT_FLOAT_EQ(plugin->getParameter(c.index), c.readBack) << c.what;
        // Each message sets the controller refresh flag.
        EXPECT_EQ(plugin->controllerRefresh(), 1) << c.what;
    }
    EXPECT_EQ(plugin->aftertouchKey(), -1);
    EXPECT_FALSE(plugin->redrawMarked(78)); // the editor redraws them from the refresh flag
}

TEST_F(Store, TheSustainPedalSetsTheHoldValueAndTheOptionInvertsIt)
{
    struct Pedal
    {
        unsigned char value;
        float inverted;
        float hold;
    };
    // At 64 or more the pedal sets hold to 1, below 64 to 0. With option 319 at 1 this is
    // reversed: 127 gives 0 and 0 gives 1.
    const Pedal pedals[] = {{64, 0.0f, 1.0f}, {63, 0.0f, 0.0f}, {127, 1.0f, 0.0f}, {0, 1.0f, 1.0f}};
    for (const Pedal& p : pedals)
    {
        SCOPED_TRACE(velto::test::rowTrace(pedals, p));
        plugin->setParameter(319, p.inverted);
        midi(0xB0, 64, p.value);
        EXPECT_EQ(plugin->getParameter(173), p.hold) << int(p.value) << " inverted " << p.inverted;
    }
}

TEST_F(Store, MidiControllersAllocateNothing)
{
    vst2::MidiEvent events[4] = {
        {vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0xE0, 1, 2, 0}, 0, 0, 0, 0},
        {vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0xB0, 1, 3, 0}, 0, 0, 0, 0},
        {vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0xD0, 4, 0, 0}, 0, 0, 0, 0},
        {vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0xB0, 64, 100, 0}, 0, 0, 0, 0}};
    vst2::EventListStorage<4> list;
    list.numEvents = 4;
    for (int i = 0; i < 4; ++i)
        list.events[i] = reinterpret_cast<vst2::Event*>(&events[i]);
    // Counts allocations only while guard lives, which covers just the processEvents call with
    // four controller events.
    test::AllocationCounter guard;
    plugin->processEvents(list.list());
    EXPECT_EQ(guard.count(), 0u);
}

// While a control thread holds the store, a MIDI value waits and is stored by the next processing call,
// unless the control side has stored a newer value of that parameter in the meantime.
TEST_F(Store, AMidiValueThatFindsTheStoreBusyArrivesWithTheNextBlock)
{
    // A holder thread takes the store and signals phase 1, then keeps the store until phase 2. The
    // MIDI work runs in between, and the holder is joined before the next check.
    const auto whileHeld = [&](auto&& audioWork)
    {
        std::atomic<int> phase{0};
        std::thread holder(
            [&]
            {
                const std::lock_guard<platform::ClaimableMutex> lock(plugin->storeLock());
                phase = 1;
                while (phase != 2)
                    std::this_thread::yield();
            });
        while (phase != 1)
            std::this_thread::yield();
        audioWork();
        phase = 2;
        holder.join();
    };

    plugin->setParameter(78, 0.5f);
    // The bend 0x60 × 128 / 16384 = 0.75 finds the store held, so float 1775 keeps the earlier
    // 0.5.
    whileHeld([&] { midi(0xE0, 0, 0x60); });
    EXPECT_EQ(programFloat(1775), 0.5f); // still waiting
    // A timing clock message is enough to play a block, which stores the waiting 0.75.
    midi(0xF8, 0);                       // any block stores it
    EXPECT_EQ(plugin->getParameter(78), 0.75f);

    whileHeld([&] { midi(0xE0, 0, 0x20); });
    // The control side stores 0.4 while the bend of 0.25 waits, and the newer value wins.
    plugin->setParameter(78, 0.4f);
    midi(0xF8, 0);
    EXPECT_EQ(plugin->getParameter(78), 0.4f);
}

// MIDI stores from the audio thread while a control thread stores, reads, copies and restores the zone:
// no value is torn or lost (the last bend arrives), and ThreadSanitizer sees no race.
TEST_F(Store, MidiAndControlStoresRunSideBySide)
{
    void* data = nullptr;
    const intptr_t size = dispatch(*plugin, vst2::effGetChunk, 0, 0, &data);
    const std::vector<unsigned char> image(static_cast<const unsigned char*>(data),
                                           static_cast<const unsigned char*>(data) + size);
    std::atomic<bool> done{false};
    // The control thread runs 60 rounds of storing, reading and taking chunks, and restores the
    // saved state every tenth round.
    std::thread control(
        [&]
        {
            for (int i = 0; i < 60; ++i)
            {
                plugin->setParameter(78, 0.25f);
                plugin->setParameter(8, 0.01f * static_cast<float>(i));
                (void)plugin->getParameter(79);
                (void)plugin->ParamToValue(80);
                void* out = nullptr;
                dispatch(*plugin, vst2::effGetChunk, 0, 0, &out);
                if (i % 10 == 0)
                {
                    std::vector<unsigned char> copy = image;
                    dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data());
                }
            }
            done = true;
        });
    int blocks = 0;
    // The audio side plays at least 50 blocks, and keeps going until the control thread has
    // finished.
    while (!done || blocks < 50)
    {
        midi(0xE0, static_cast<unsigned char>(blocks & 0x7f), 0x20);
        midi(0xB0, 64, blocks % 2 ? 0 : 127);
        ++blocks;
    }
    control.join();
    // A final centred bend after both sides stop must be stored as exactly 0.5.
    midi(0xE0, 0, 0x40);
    EXPECT_EQ(plugin->getParameter(78), 0.5f);
}

} // namespace
} // namespace velto
