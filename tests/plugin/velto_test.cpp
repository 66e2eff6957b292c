/*
 * Tests of the Velto instrument as a VST2 host drives it: requests through dispatch, audio through
 * the descriptor's processReplacing, and MIDI through effProcessEvents event lists. Each test
 * builds fresh instances with PluginRig and reads internal state back through zone(), fade(),
 * engine() and libraries() to show what the host calls changed. The helpers below render into
 * buffers filled with NaN, so a sample the plug-in never writes fails both the silence and the
 * finiteness checks. Several tests depend on call order: a preset load fades out over processed
 * samples, a reprogramming that is owed is taken at a following block, and library changes are
 * noticed on timer ticks.
 */
#include "plugin/velto.h"

#include "engine/voice.h"
#include "modules/oscillator.h"
#include "params/param_keys.h"
#include "controls/parameter_indices.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "plugin/state_chunk.h"
#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using test::chunkOf;
using test::dispatch;
using test::PluginRig;
using test::tick;

// NaN compares unequal to every value, 0 included, so an output sample left unwritten can never
// pass as silent or finite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reads a whole file as bytes; when the file cannot be opened the stream yields nothing and the
// result is an empty string, which the callers' find checks then treat as missing text.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The buffer is zeroed first, so a request that writes nothing gives an empty name rather than
// stack garbage.
std::string programName(CVelto& plugin)
{
    char name[64] = {};
    dispatch(plugin, vst2::effGetProgramName, 0, 0, name);
    return name;
}

// Renders n frames and tells whether every written sample is 0.
bool rendersSilence(CVelto& plugin, int32_t n, bool stereo = true)
{
    // The right buffer is allocated even for a mono call, but it is passed, and checked, only when
    // stereo is true.
    std::vector<float> left(static_cast<std::size_t>(n), kNaN), right(static_cast<std::size_t>(n), kNaN);
    float* outputs[2] = {left.data(), stereo ? right.data() : nullptr};
    vst2::Descriptor* d = plugin.getDescriptor();
    // The inputs are null: the descriptor declares no inputs, as the readiness test checks.
    d->processReplacing(d, nullptr, outputs, n);
    for (std::size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0.0f || (stereo && right[i] != 0.0f))
            return false;
    return true;
}

// Renders n frames and tells whether every sample was written with a finite value.
bool rendersFinite(CVelto& plugin, int32_t n, bool stereo = true)
{
    std::vector<float> left(static_cast<std::size_t>(n), kNaN), right(static_cast<std::size_t>(n), kNaN);
    float* outputs[2] = {left.data(), stereo ? right.data() : nullptr};
    vst2::Descriptor* d = plugin.getDescriptor();
    d->processReplacing(d, nullptr, outputs, n);
    for (std::size_t i = 0; i < left.size(); ++i)
        if (!std::isfinite(left[i]) || (stereo && !std::isfinite(right[i])))
            return false;
    return true;
}

TEST(CVelto, WithAnEmptyLibraryItAnswersNothingAndStaysSilent)
{
    // An empty library path leaves the plug-in with no presets, so it never becomes ready.
    PluginRig rig("");
    // oome is reset first, so that the count after construction shows only what this one instance
    // did to it.
    oome = 0;
    auto plugin = rig.make();
    EXPECT_FALSE(plugin->isReady());
    EXPECT_EQ(oome, 1);

    char text[256] = {};
    float delay = -1.0f;
    void* chunk = nullptr;
    struct Request
    {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        void* ptr;
    };
    // Each row would either write to a buffer or change state on a ready plug-in; text and delay
    // are checked afterwards to show none of them did.
    const Request requests[] = {
        {vst2::effCanDo, 0, 0, const_cast<char*>("receiveVstEvents")},
        {vst2::effGetEffectName, 0, 0, text},
        {vst2::effGetVendorString, 0, 0, text},
        {vst2::effGetProductString, 0, 0, text},
        {vst2::effGetVendorVersion, 0, 0, nullptr},
        {vst2::effGetPlugCategory, 0, 0, nullptr},
        {vst2::effGetChunk, 0, 0, &chunk},
        {vst2::effGetProgramNameIndexed, 0, 0, text},
        {vst2::effGetOutputProperties, 0, 0, text},
        {vst2::effSetSampleRate, 0, 0, nullptr},
        {vst2::effGetVstVersion, 0, 0, nullptr},
        {kRequestDelay, 0, 0, &delay},
    };
    for (const Request& r : requests)
    {
        SCOPED_TRACE(velto::test::rowTrace(requests, r));
        // Every row is dispatched with 48000 as its float argument, so the effSetSampleRate row
        // would change the engine's rate had it got through; the rate staying at 44100 proves it
        // did not.
        EXPECT_EQ(dispatch(*plugin, r.opcode, r.index, r.value, r.ptr, 48000.0f), 0) << "opcode " << r.opcode;
    }
    EXPECT_EQ(text[0], '\0') << "nothing was written";
    EXPECT_EQ(delay, -1.0f);
    EXPECT_EQ(plugin->engine().sampleRate(), 44100.0f) << "no request reached the plug-in";

    // Events are dropped, processing writes silence.
    vst2::MidiEvent note{
        vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0x90, 60, 100, 0}, 0, 0, 0, 0};
    // A one-slot event list carrying a single note-on of key 60 at velocity 100.
    vst2::EventListStorage<1> list;
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<vst2::Event*>(&note);
    EXPECT_EQ(dispatch(*plugin, vst2::effProcessEvents, 0, 0, list.list()), 0);
    EXPECT_TRUE(rendersSilence(*plugin, 300));
    // Seven frames with a null right output: the not-ready path must also handle a mono call.
    EXPECT_TRUE(rendersSilence(*plugin, 7, false));
    // Twelve ticks leave timerCount at 0, so the timer does no work while the plug-in is not
    // ready.
    tick(*plugin, 12); // the timer does nothing either
    EXPECT_EQ(plugin->timerCount(), 0);
}

// The first program goes into the engine during construction: no fade runs and a note plays from the first
// block.
TEST(CVelto, BecomesReadyOnTheFirstPresetWithTheEngineProgrammed)
{
    PluginRig rig;
    auto plugin = rig.make();
    ASSERT_TRUE(plugin->isReady());
    EXPECT_EQ(programName(*plugin), "Alpha Pad");
    EXPECT_EQ(plugin->zone().programs[kProgramA].programInfo.NumeroPreset, 0);
    EXPECT_EQ(plugin->zone().programs[kProgramB].programInfo.NumeroPreset, 0) << "both programs are loaded";
    // The instance number must fall within 0 to 262143, both ends allowed.
    EXPECT_GE(plugin->instanceNumber(), 0);
    EXPECT_LE(plugin->instanceNumber(), 262143);
    EXPECT_EQ(plugin->fade().FonduEnCours, 0);
    EXPECT_EQ(plugin->fade().FonduTermine, 0) << "no reprogramming awaits the timer";
    // engineProgramming equal to 1 with both fade flags at 0 shows the construction path
    // programmed the engine directly rather than leaving a reprogramming for the timer or the
    // audio.
    EXPECT_EQ(plugin->engineProgramming(), 1);
    EXPECT_EQ(dispatch(*plugin, vst2::effGetProgram), 0);
    vst2::MidiEvent note{
        vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0x90, 60, 100, 0}, 0, 0, 0, 0};
    vst2::EventListStorage<1> list;
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<vst2::Event*>(&note);
    dispatch(*plugin, vst2::effProcessEvents, 0, 0, list.list());
    EXPECT_FALSE(rendersSilence(*plugin, 512)) << "the first block sounds";
    EXPECT_EQ(plugin->timerCount(), 0) << "without a single tick";

    vst2::Descriptor* d = plugin->getDescriptor();
    EXPECT_EQ(d->uniqueID, vst2::fourCC("Vlto"));
    EXPECT_EQ(d->numInputs, 0);
    EXPECT_EQ(d->numOutputs, 2);
    EXPECT_EQ(d->numPrograms, 1);
    // The host is told of one program and no parameter count; all other control goes through the
    // private requests and the chunk.
    EXPECT_EQ(d->numParams, 0);
    EXPECT_EQ(d->flags, vst2::effFlagsHasEditor | vst2::effFlagsCanReplacing | vst2::effFlagsProgramChunks |
                            vst2::effFlagsIsSynth);
}

TEST(CVelto, AnswersTheHostsQuestions)
{
    PluginRig rig;
    auto plugin = rig.make();
    struct TextCase
    {
        int32_t opcode;
        const char* expected;
        intptr_t answer;
    };
    const TextCase texts[] = {
        {vst2::effGetEffectName, "Velto", 1},
        {vst2::effGetVendorString, "Dorn-lab", 1},
        {vst2::effGetProductString, "Dorn-lab Velto ", 1},
    };
    for (const TextCase& c : texts)
    {
        SCOPED_TRACE(velto::test::rowTrace(texts, c));
        char text[128];
        // Filling the buffer with 'x' first means EXPECT_STREQ fails unless the answer carried its
        // own terminator.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(dispatch(*plugin, c.opcode, 0, 0, text), c.answer);
        EXPECT_STREQ(text, c.expected);
        // The same opcode with a null buffer must answer 0 rather than 1, so the answer reports
        // whether text was actually written.
        EXPECT_EQ(dispatch(*plugin, c.opcode, 0, 0, nullptr), 0) << "a null buffer is never written";
    }
    struct NumberCase
    {
        int32_t opcode;
        intptr_t expected;
    };
    const NumberCase numberCases[] = {{vst2::effGetVendorVersion, 1},
                                      {vst2::effGetPlugCategory, 2},
                                      {vst2::effGetParameterProperties, 0},
                                      {vst2::effGetVu, 0}};
    for (const NumberCase& c : numberCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(numberCases, c));
        char record[256] = {};
        EXPECT_EQ(dispatch(*plugin, c.opcode, 0, 0, record), c.expected) << "opcode " << c.opcode;
    }

    struct CanDo
    {
        const char* text;
        intptr_t answer;
    };
    // can-do strings match exactly: the trailing space and the empty string both answer -1, as
    // does a capability the plug-in lacks.
    const CanDo canDos[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"2in2out", 1}, {"1in1out", 1},
        {"1in2out", 1},          {"sendVstEvents", -1},      {"", -1},       {"receiveVstEvents ", -1}};
    for (const CanDo& c : canDos)
    {
        SCOPED_TRACE(velto::test::rowTrace(canDos, c));
        EXPECT_EQ(dispatch(*plugin, vst2::effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    }

    char name[64];
    // Only index 0 has a name; index 1 answers 0 and leaves name unread.
    EXPECT_EQ(dispatch(*plugin, vst2::effGetProgramNameIndexed, 1, 0, name), 0)
        << "only program 0 has a name";
    EXPECT_EQ(dispatch(*plugin, vst2::effGetProgramNameIndexed, 0, 0, name), 1);
    EXPECT_STREQ(name, "Alpha Pad");
    // effSetProgramName answers 0 and the following read still gives the library's name.
    EXPECT_EQ(dispatch(*plugin, vst2::effSetProgramName, 0, 0, const_cast<char*>("Other")), 0);
    EXPECT_EQ(programName(*plugin), "Alpha Pad") << "program names cannot be set";
    EXPECT_EQ(dispatch(*plugin, vst2::effSetBypass, 0, 1), 1);
    // The wheel message and any other vendor message find no editor.
    EXPECT_EQ(
        dispatch(*plugin, vst2::effVendorSpecific, vst2::fourCC("stCA"), vst2::fourCC("Whee"), nullptr, 1.0f),
        0);
}

TEST(CVelto, ProgramNamesAreCutToTheHostsBuffer)
{
    PluginRig rig;
    auto plugin = rig.make();
    // Selecting library entry 2 makes the current program one whose name is longer than 24
    // characters.
    ASSERT_EQ(plugin->libraries().GestionPresetProgramme.MiseAJourIndexCourant(2), 0);
    char name[64];
    // With the buffer full of 'x', std::string stops at 24 characters only if the 25th byte is the
    // terminator, and byte 25 still being 'x' shows nothing past it was written.
    std::memset(name, 'x', sizeof name);
    dispatch(*plugin, vst2::effGetProgramName, 0, 0, name);
    EXPECT_EQ(std::string(name), std::string("A very long preset name that no host can show").substr(0, 24));
    EXPECT_EQ(name[25], 'x') << "24 characters and the terminator, nothing past them";
    std::memset(name, 'x', sizeof name);
    // The indexed request cuts the name to the same 24 characters.
    dispatch(*plugin, vst2::effGetProgramNameIndexed, 0, 0, name);
    EXPECT_EQ(std::strlen(name), 24u);
    EXPECT_EQ(name[25], 'x');
}

// An information file may carry control characters: the host's program name never does.
TEST(CVelto, ProgramNamesCarryNoControlCharacters)
{
    test::TempDir fixture;
    std::filesystem::copy(std::string(velto::build::kTestDataDir) + "/Factory", fixture.path());
    std::string information = readFile(fixture.file("preset0000.inf"));
    // The nine characters of "Alpha Pad" are replaced with the same letters mixed with control
    // bytes; the expected name keeps every printable character, including those that followed a
    // control byte, and drops only the control bytes.
    information.replace(information.find("Alpha Pad"), 9, "Al\x07pha\x1b[2J P\x7f\tad");
    std::ofstream(fixture.file("preset0000.inf"), std::ios::binary) << information;
    PluginRig rig(fixture.path());
    auto plugin = rig.make();
    EXPECT_EQ(programName(*plugin), "Alpha[2J Pad");
}

TEST(CVelto, PrivateRequests)
{
    PluginRig rig;
    auto plugin = rig.make();
    float delay = 0.0f;
    EXPECT_EQ(dispatch(*plugin, kRequestDelay, 0, 0, &delay), 0);
    // The delay reported at the default 44100 Hz rate is about 0.998; at 48000 Hz it is 44/48,
    // about 0.917, so both checks agree with 44 divided by the rate in kHz (44/44.1 is about
    // 0.998).
    EXPECT_NEAR(delay, 0.998f, 0.001f);
    // A null pointer for the delay still answers 0 and writes nothing.
    EXPECT_EQ(dispatch(*plugin, kRequestDelay, 0, 0, nullptr), 0);
    // Unassigned and out-of-range numbers answer 0, and so do the editor's requests while its window is shut.
    const int32_t quiet[] = {
        kRequestEditorDraw, kRequestEditorWheel, -5, -6, -7, -8, -9, kRequestCocoaMode, -18, -1000};
    // Every opcode listed answers 0 with non-zero index, value and float arguments, so no argument
    // makes an unknown or editor-only request do anything.
    for (int32_t opcode : quiet)
    {
        SCOPED_TRACE(opcode);
        EXPECT_EQ(dispatch(*plugin, opcode, 3, 4, nullptr, 0.5f), 0);
    }
    // The editor's mouse request is the exception, answering 1 even with the window shut.
    EXPECT_EQ(dispatch(*plugin, kRequestEditorMouse, 3, 4, nullptr, 0.5f), 1)
        << "the editor's mouse answers 1";
    EXPECT_EQ(dispatch(*plugin, kRequestControlIndex, 3, 0, nullptr, 1.0f), -1)
        << "no control before the window opens";
    EXPECT_EQ(dispatch(*plugin, kRequestRestart), 0);

    // A preset load starts the fade-out; 2756 processed samples, the fade length the fade test
    // reads, end it and leave FonduTermine set.
    plugin->libraries().LecturePreset(1); // a preset load fades out and awaits the reprogramming
    rendersSilence(*plugin, 2756);
    EXPECT_EQ(plugin->fade().FonduTermine, 1);
    // Reprogramming on request, outside processing, clears the owed reprogramming at once instead
    // of waiting for blocks.
    EXPECT_EQ(dispatch(*plugin, kRequestReprogram), 0);
    EXPECT_EQ(plugin->fade().FonduTermine, 0) << "a synchronous reprogramming ends the wait";

    dispatch(*plugin, vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(*plugin, kRequestDelay, 0, 0, &delay);
    EXPECT_NEAR(delay, 44.0f / 48.0f, 1e-5f);
    // Zero, negative, NaN and any rate below 8000 Hz all end as 8000 Hz, not as a rejected request
    // that keeps 48000.
    for (float bad : {0.0f, -5.0f, kNaN, 1.0f, 7999.0f})
    {
        dispatch(*plugin, vst2::effSetSampleRate, 0, 0, nullptr, bad);
        EXPECT_EQ(plugin->engine().sampleRate(), 8000.0f) << bad << " is taken as the lowest rate, 8 kHz";
    }
}

TEST(CVelto, IdentifierRequestsUseThePresetKeys)
{
    PluginRig rig;
    auto plugin = rig.make();
    char text[64];
    std::memset(text, 'x', sizeof text);
    // The identifier request answers 0 even when it writes text.
    EXPECT_EQ(dispatch(*plugin, kRequestIdentifier, 0, 0, text), 0);
    EXPECT_STREQ(text, "COARSE_TUNE_OSCILLATEUR1");
    // Index 190 has no key, and -1 and 600 lie outside the table; each gives an empty string
    // rather than leaving the previous text in place.
    for (int32_t index : {190, -1, 600})
    {
        dispatch(*plugin, kRequestIdentifier, index, 0, text);
        EXPECT_STREQ(text, "") << index;
    }
    // The reply is whatever keyOfIndex gives for the index, cut to 31 characters, or empty where
    // it gives none, across every index from 0 to 520.
    for (int32_t index = 0; index <= 520; ++index)
    {
        dispatch(*plugin, kRequestIdentifier, index, 0, text);
        const char* key = keyOfIndex(index);
        EXPECT_EQ(std::string(text), std::string(key ? key : "").substr(0, 31)) << index;
    }

    EXPECT_EQ(dispatch(*plugin, kRequestIndexOfKey, 0, 0, const_cast<char*>("DETUNE")), 77);
    // An unknown key and a null key both answer 0, the same answer index 0 would give.
    EXPECT_EQ(dispatch(*plugin, kRequestIndexOfKey, 0, 0, const_cast<char*>("NO_SUCH_KEY")), 0);
    EXPECT_EQ(dispatch(*plugin, kRequestIndexOfKey, 0, 0, nullptr), 0);
    // 300 bytes with no terminator: the lookup must stop reading within a bound rather than run
    // past the vector.
    std::vector<char> unterminated(300, 'A');
    EXPECT_EQ(dispatch(*plugin, kRequestIndexOfKey, 0, 0, unterminated.data()), 0)
        << "read within its bounds";
}

TEST(CVelto, OutputPinsFollowTheLastProcessingCall)
{
    PluginRig rig;
    auto plugin = rig.make();
    // Asks for pin properties and returns the label and flags; the request's answer is written to
    // answer, as 1 for a pin that exists and 0 otherwise.
    auto label = [&](int32_t pin, intptr_t* answer)
    {
        vst2::PinProperties props{};
        *answer = dispatch(*plugin, vst2::effGetOutputProperties, pin, 0, &props);
        return std::make_pair(std::string(props.label), props.flags);
    };
    intptr_t answer = 0;
    EXPECT_EQ(label(0, &answer).first, "Velto 1");
    EXPECT_EQ(answer, 1);
    const auto second = label(1, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(second.first, "Velto 2");
    EXPECT_EQ(second.second, vst2::kPinIsActive | vst2::kPinIsStereo);
    // Pin 2 answers 0: two stereo outputs are the most a processing call can bring.
    label(2, &answer);
    EXPECT_EQ(answer, 0);

    // A mono call records one output channel and no inputs, and pin 1 then answers 0 until a
    // stereo call brings it back.
    rendersSilence(*plugin, 64, false);
    EXPECT_EQ(plugin->GetNbrVoiesEntreeSortie(1), 1);
    EXPECT_EQ(plugin->GetNbrVoiesEntreeSortie(0), 0);
    label(1, &answer);
    EXPECT_EQ(answer, 0) << "one output channel seen";
    rendersSilence(*plugin, 64, true);
    label(1, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(plugin->GetNbrVoiesEntreeSortie(1), 2);
}

TEST(CVelto, ANullLeftOutputGetsNoSamplesAndTheRightOneSilence)
{
    PluginRig rig;
    auto plugin = rig.make();
    std::vector<float> right(100, kNaN);
    float* outputs[2] = {nullptr, right.data()};
    vst2::Descriptor* d = plugin->getDescriptor();
    // With no left buffer, processing must not write through the null pointer yet still write
    // zeros to the right one.
    d->processReplacing(d, nullptr, outputs, 100);
    for (float v : right)
        ASSERT_EQ(v, 0.0f);
}

// Values reach the engine only inside their ranges; should a state still run away (here a damping far past
// its range, put into the program behind the store's back), the engine goes silent at once, and the next
// timer tick starts it again on the current program, with no trace of what ran away.
TEST(CVelto, AnEngineThatRunsAwayStartsAgainOnTheCurrentProgram)
{
    // This rig loads the factory presets shipped with the source, not the test library.
    PluginRig rig(std::string(velto::build::kSourceDir) + "/resources/factory");
    auto plugin = rig.make();
    // A saw oscillator and the delay are switched on so the chord drives the delay whose damping
    // is pushed out of range below.
    for (int32_t index : {kParamVco1Saw, 175 /* delay on */})
        plugin->setParameterAutomated(index, 1.0f);
    constexpr int32_t kDampingFloat = 1769 + 127;
    // floatAt reaches the damping inside the current program directly, so no range check in the
    // parameter path sees the value written below.
    float& damping = *floatAt(currentProgram(plugin->zone()), kDampingFloat);
    // The in-range value is kept to be put back before the restart.
    const float sane = damping;
    const auto chord = [&](int velocity)
    {
        for (int key : {48, 55, 60, 64})
            test::playNote(*plugin, key, velocity);
    };

    damping = 2.0f;
    // The synchronous reprogramming hands the out-of-range damping to the engine before the chord
    // starts.
    dispatch(*plugin, kRequestReprogram);
    chord(100);
    std::vector<float> out = test::renderOutput(*plugin, 44100);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); }));
    EXPECT_TRUE(plugin->engine().hasRunAway());
    // The last 4410 of the 44100 rendered samples must be silent, so the engine went quiet once it
    // ran away rather than playing on.
    EXPECT_LT(test::rmsFrom(out, 44100 - 4410), 1e-6) << "silent since it ran away";
    // Velocity 0 note-ons release the four keys, so nothing is left held from the runaway.
    chord(0);

    damping = sane;
    // One tick restarts the engine from the current program, which now holds the saved damping
    // again.
    tick(*plugin);
    EXPECT_FALSE(plugin->engine().hasRunAway());
    chord(100);
    out = test::renderOutput(*plugin, 44100);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); }));
    // The restarted chord sounds from its 4410th sample on and stays below 4, so no energy from
    // the runaway carried over.
    EXPECT_GT(test::rmsFrom(out, 4410), 0.01) << "the chord sounds again";
    EXPECT_LT(*std::max_element(out.begin(), out.end()), 4.0f);
}

TEST(CVelto, ProcessingFadesOutReprogramsThenFadesIn)
{
    PluginRig rig;
    auto plugin = rig.make();
    // A preset load (the editor's) starts the fade.
    plugin->libraries().LecturePreset(1);
    // The fade-out starts at the load itself, before any sample is processed.
    EXPECT_EQ(plugin->fade().FonduEnCours, 1);
    EXPECT_EQ(plugin->fade().LongueurFondu, 2756);
    // After 2755 of the 2756 samples some gain is left; the 2756th sample brings it to 0.
    rendersSilence(*plugin, 2755);
    EXPECT_GT(plugin->fade().GainFonduSortie, 0.0f);
    rendersSilence(*plugin, 1);
    EXPECT_EQ(plugin->fade().GainFonduSortie, 0.0f);
    EXPECT_EQ(plugin->fade().FonduTermine, 1) << "the fade-out has ended: the reprogramming is owed";
    // The next sub-blocks reprogram the engine a step each, in audio time, the output held silent, and the
    // fade-in starts at the last.
    for (int32_t step = 1; step < CVelto::kReprogramSteps; ++step)
    {
        // Each single-sample block runs one reprogramming step while the output stays at zero gain
        // and the reprogramming is still marked owed.
        rendersSilence(*plugin, 1);
        EXPECT_EQ(plugin->fade().FonduTermine, 1) << "after step " << step;
        EXPECT_EQ(plugin->fade().GainFonduSortie, 0.0f);
    }
    // The final step clears FonduTermine and starts the fade-in in the same block.
    rendersSilence(*plugin, 1);
    EXPECT_EQ(plugin->fade().FonduTermine, 0);
    EXPECT_EQ(plugin->fade().FonduEnCours, 1);
    // That block's sample, then 2754, then 1 more come to 2756, the fade length, before
    // GainFonduEntree reaches 1.
    rendersSilence(*plugin, 2754);
    EXPECT_EQ(plugin->fade().FonduEnCours, 1);
    rendersSilence(*plugin, 1);
    EXPECT_EQ(plugin->fade().FonduEnCours, 0);
    EXPECT_EQ(plugin->fade().GainFonduEntree, 1.0f);

    // The same program number changes nothing; the host has only program 0.
    dispatch(*plugin, vst2::effSetProgram, 0, 0);
    // Setting program 0, which is already current, starts no fade.
    EXPECT_EQ(plugin->fade().FonduEnCours, 0);
}

// Host blocks of any length give the same output: a note at the start that sounds from the first block.
TEST(CVelto, OutputDoesNotDependOnTheHostBlockSize)
{
    // The same rig, and so the same library, serves every instance, so only the block size differs
    // between runs.
    PluginRig rig;
    constexpr int32_t kLength = 6000;
    std::vector<std::vector<float>> results;
    for (int32_t block : {1, 7, 44, 45, 512})
    {
        // Each instance starts from the same process-wide random states as the first.
        COscillateur::resetSharedRandom();
        // Oscillators and CSem share random states across instances; resetting both before each
        // make keeps the runs comparable sample for sample.
        CSem::resetSharedRandom();
        auto plugin = rig.make();
        vst2::MidiEvent note{
            vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0x90, 60, 100, 0}, 0, 0, 0, 0};
        vst2::EventListStorage<1> list;
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<vst2::Event*>(&note);
        dispatch(*plugin, vst2::effProcessEvents, 0, 0, list.list());
        std::vector<float> left(kLength, kNaN), right(kLength, kNaN);
        vst2::Descriptor* d = plugin->getDescriptor();
        for (int32_t done = 0; done < kLength; done += block)
        {
            // Each call writes the next slice of the two buffers, so the full run lands in one
            // contiguous pair of vectors whatever the block size.
            float* outputs[2] = {left.data() + done, right.data() + done};
            // The last call takes only what is left: with 512-frame blocks, eleven calls fill 5632
            // frames and the twelfth renders 368; with 7, the 858th call renders 1.
            d->processReplacing(d, nullptr, outputs, std::min(block, kLength - done));
        }
        // Right is appended to left, so one byte comparison covers both channels.
        left.insert(left.end(), right.begin(), right.end());
        results.push_back(left);
    }
    // More than 1000 non-zero samples show the note actually sounds; otherwise all-zero runs would
    // match trivially.
    EXPECT_GT(std::count_if(results[0].begin(), results[0].end(), [](float x) { return x != 0.0f; }), 1000)
        << "the note sounds";
    // memcmp compares bits, so even a sign-of-zero difference between block sizes would fail.
    for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(std::memcmp(results[i].data(), results[0].data(), results[0].size() * sizeof(float)), 0)
            << "split " << i;
}

TEST(CVelto, ChunkRoundTripGivesTheSameBytes)
{
    PluginRig rig;
    auto first = rig.make();
    // Program B's tune and the selector are changed so the chunk carries values the second
    // instance does not already have.
    first->zone().programs[kProgramB].global[kGlobalTune] = 0.25f;
    first->zone().selector = 1.0f;
    const std::vector<unsigned char> image = chunkOf(*first);
    // A chunk is a header followed by the whole zone, with nothing else.
    ASSERT_EQ(image.size(), kChunkHeaderSize + sizeof(ZoneChunk_2_0));

    auto second = rig.make();
    std::vector<unsigned char> copy = image;
    EXPECT_EQ(dispatch(*second, vst2::effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()), 0);
    EXPECT_EQ(chunkOf(*second), image);
    EXPECT_EQ(second->zone().programs[kProgramB].global[kGlobalTune], 0.25f);
    EXPECT_EQ(dispatch(*second, vst2::effGetProgram), 0);
    // A chunk replaces the state without a fade, but the engine takes it only at the next
    // processed block.
    EXPECT_EQ(second->fade().FonduEnCours, 0) << "no fade runs after a chunk";
    EXPECT_EQ(second->fade().FonduTermine, 1) << "the engine takes the state at the next block";
    rendersSilence(*second, 1);
    EXPECT_EQ(second->fade().FonduTermine, 0);
    // After that block, the restored selector of 1 is what leading holds.
    EXPECT_TRUE(second->zone().leading == 1.0f);
}

TEST(CVelto, DamagedChunksTakeTheFirstPresetAndNeverCrash)
{
    PluginRig rig;
    auto source = rig.make();
    const std::vector<unsigned char> good = chunkOf(*source);
    auto plugin = rig.make();

    std::vector<std::vector<unsigned char>> chunks;
    // A fixed seed makes the noise, and so every chunk here, the same on every run.
    std::mt19937 random(1234);
    // Random lengths from one byte up to past a full chunk, so every length check in the reader
    // meets input that is too short, exactly sized or too long.
    for (std::size_t length :
         {std::size_t{1}, std::size_t{4}, std::size_t{11}, std::size_t{12}, std::size_t{13}, std::size_t{100},
          good.size() - 1, good.size(), good.size() + 50})
    {
        std::vector<unsigned char> noise(length);
        for (unsigned char& b : noise)
            b = static_cast<unsigned char>(random());
        chunks.push_back(noise);
    }
    // A good chunk short by its last byte.
    chunks.push_back(std::vector<unsigned char>(good.begin(), good.end() - 1)); // cut short
    auto damaged = [&](std::size_t at, unsigned char value)
    {
        std::vector<unsigned char> c = good;
        c[at] = value;
        return c;
    };
    // The copies below each alter one byte of a good chunk at offsets 0, 4 and 8, which the
    // comments name as the magic, the format and the payload size.
    chunks.push_back(damaged(0, 'X'));  // foreign magic
    chunks.push_back(damaged(4, 2));    // a newer format
    chunks.push_back(damaged(8, 0x10)); // payload size that does not match
    {
        std::vector<unsigned char> c = good; // a NaN among the values
        // Writes NaN over the 101st four-byte value of the payload.
        std::memcpy(c.data() + kChunkHeaderSize + 4 * 100, &kNaN, sizeof kNaN);
        chunks.push_back(c);
    }
    for (std::size_t i = 0; i < chunks.size(); ++i)
    {
        // The selector and program A's name are spoiled before each chunk, so the checks show each
        // rejected chunk replaced them rather than leaving them.
        plugin->zone().selector = 1.0f;
        std::strcpy(plugin->zone().programs[kProgramA].name, "changed");
        std::vector<unsigned char>& c = chunks[i];
        EXPECT_EQ(dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(c.size()), c.data()), 0);
        EXPECT_EQ(plugin->zone().selector, 0.0f) << "chunk " << i << ": program A is selected";
        // Whatever is wrong with the chunk, the plug-in falls back to the first preset: program A
        // selected, preset number 0, its name "Alpha Pad".
        EXPECT_EQ(plugin->zone().programs[kProgramA].programInfo.NumeroPreset, 0) << "chunk " << i;
        EXPECT_STRNE(plugin->zone().programs[kProgramA].name, "changed") << "chunk " << i;
        EXPECT_EQ(programName(*plugin), "Alpha Pad") << "chunk " << i;
    }
    // A null chunk with size 0 answers 0 as well.
    EXPECT_EQ(dispatch(*plugin, vst2::effSetChunk, 0, 0, nullptr), 0);
}

// A state holds what the instrument produces; a damaged or hand-made one is held there, field by field, and
// the audio that follows is finite.
TEST(CVelto, RestoredValuesAreHeldInsideTheirRanges)
{
    PluginRig rig;
    auto plugin = rig.make();
    std::vector<unsigned char> image = chunkOf(*plugin);
    // The zone is copied out of the image, edited as a structure, and copied back, so the header
    // and size stay valid and only the values are wrong.
    auto zone = std::make_unique<ZoneChunk_2_0>();
    std::memcpy(zone.get(), image.data() + kChunkHeaderSize, sizeof(ZoneChunk_2_0));
    ParamProgramme_2_0& a = zone->programs[kProgramA];
    a.layers[0].Valeurs[66] = 3.4e38f; // balance
    a.layers[3].Valeurs[44] = -1e30f;  // envelope 1 release
    a.global[127] = 2.0f;              // delay damping
    a.global[130] = 1e30f;             // delay dry/wet
    a.global[121] = -1.0f;             // chorus stereo
    a.keyboard[0].Entrees[2] = 1e30f;  // voice count
    a.generalOn = 7.0f;
    zone->programs[kProgramB].global[132] = 3.4e38f; // delay on, in the program not shown
    zone->incrWheel = -3.0f;
    zone->choixGroupe1 = 1e30f;
    std::memcpy(image.data() + kChunkHeaderSize, zone.get(), sizeof(ZoneChunk_2_0));
    // The header and size are the plug-in's own, so this chunk passes the reader's checks and only
    // the range holding is tested.
    dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());

    const ZoneChunk_2_0& restored = plugin->zone();
    const ParamProgramme_2_0& r = restored.programs[kProgramA];
    // Values past the top of a range become its top, those below become its bottom: balance 3.4e38
    // becomes 1, release -1e30 becomes 0, damping 2 becomes 1, chorus stereo -1 becomes 0.
    EXPECT_EQ(r.layers[0].Valeurs[66], 1.0f);
    EXPECT_EQ(r.layers[3].Valeurs[44], 0.0f);
    EXPECT_EQ(r.global[127], 1.0f);
    EXPECT_EQ(r.global[130], 1.0f);
    EXPECT_EQ(r.global[121], 0.0f);
    // The voice count holds at 15, the zone's group choice at 6, and generalOn at 1.
    EXPECT_EQ(r.keyboard[0].Entrees[2], 15.0f);
    EXPECT_EQ(r.generalOn, 1.0f);
    // Program B is held too, though it is not the one shown.
    EXPECT_EQ(restored.programs[kProgramB].global[132], 1.0f);
    EXPECT_EQ(restored.incrWheel, 0.0f);
    EXPECT_EQ(restored.choixGroupe1, 6.0f);
    // One tick lets the engine take the restored state before the 4096 frames are checked.
    tick(*plugin);
    EXPECT_TRUE(rendersFinite(*plugin, 4096));
}

TEST(CVelto, RestoredTextsEndInsideTheirFields)
{
    PluginRig rig;
    auto plugin = rig.make();
    std::vector<unsigned char> image = chunkOf(*plugin);
    ZoneChunk_2_0 zone;
    std::memcpy(&zone, image.data() + kChunkHeaderSize, sizeof zone);
    // Every text field in both programs is filled to its full size with no terminator.
    for (ParamProgramme_2_0& program : zone.programs)
    {
        std::memset(program.name, 'n', sizeof program.name);
        std::memset(program.programInfo.NomPreset, 'p', sizeof program.programInfo.NomPreset);
        std::memset(program.sequencerInfo.Commentaires, 'c', sizeof program.sequencerInfo.Commentaires);
        // The chord sequence is filled through its accessor for kChordSequenceSize bytes.
        std::memset(program.keyboard[0].chordSequence(), 's', kChordSequenceSize);
    }
    std::memcpy(image.data() + kChunkHeaderSize, &zone, sizeof zone);
    dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
    for (const ParamProgramme_2_0& program : plugin->zone().programs)
    {
        // The name and the chord sequence keep every byte but the last, which becomes the
        // terminator; the preset name and comment need only end somewhere inside their fields.
        EXPECT_EQ(strnlen(program.name, sizeof program.name), sizeof program.name - 1);
        EXPECT_LT(strnlen(program.programInfo.NomPreset, kInfoNameSize), kInfoNameSize);
        EXPECT_LT(strnlen(program.sequencerInfo.Commentaires, kInfoCommentSize), kInfoCommentSize);
        EXPECT_EQ(strnlen(program.keyboard[0].chordSequence(), kChordSequenceSize), kChordSequenceSize - 1);
    }
}

// A MIDI program change is taken where it falls due in the audio, from the programs in memory: nothing
// changes when it only arrives, and the block that reaches it loads both programs, no timer tick needed.
TEST(CVelto, AMidiProgramChangeLoadsWhereItFallsDue)
{
    PluginRig rig;
    auto plugin = rig.make();
    const int32_t lsb = plugin->bankLsb();
    const int32_t msb = plugin->bankMsb();
    // The first position of the current group whose preset is not the loaded one.
    int position = 0;
    // SelectionPreset answers the preset number at a position in the bank; the loaded preset is
    // number 0, so a positive answer marks a different one.
    int numero = -1;
    // The increment runs even on the finding pass, so the loop leaves position one past the hit:
    // if position 1 gives a positive number, the loop exits at 2 and the decrement brings it back
    // to 1.
    for (; position < 3 && numero <= 0; ++position)
        numero = plugin->libraries().GestionPresetProgramme.SelectionPreset(lsb, msb, position);
    --position;
    ASSERT_GT(numero, 0);

    // A program change on the fourth channel, 100 frames into the next processing.
    vst2::MidiEvent change{vst2::kMidiEventType,
                           sizeof(vst2::MidiEvent),
                           100,
                           0,
                           0,
                           0,
                           {0xC3, static_cast<unsigned char>(position), 0, 0},
                           0,
                           0,
                           0,
                           0};
    vst2::EventListStorage<1> list;
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<vst2::Event*>(&change);
    // The event list is accepted with answer 1, yet nothing is loaded when it arrives.
    EXPECT_EQ(dispatch(*plugin, vst2::effProcessEvents, 0, 0, list.list()), 1);
    EXPECT_EQ(programName(*plugin), "Alpha Pad") << "nothing happens before the audio reaches it";
    // The first 64 frames cover 0 to 63, before the change at frame 100.
    EXPECT_TRUE(rendersFinite(*plugin, 64)) << "a block that ends before the change";
    EXPECT_EQ(plugin->zone().programs[kProgramA].programInfo.NumeroPreset, 0);
    // The second block covers frames 64 to 127, which hold frame 100, so the load happens inside
    // it and fills both programs.
    EXPECT_TRUE(rendersFinite(*plugin, 64));
    EXPECT_NE(programName(*plugin), "Alpha Pad");
    EXPECT_EQ(plugin->zone().programs[kProgramA].programInfo.NumeroPreset, numero);
    EXPECT_EQ(plugin->zone().programs[kProgramB].programInfo.NumeroPreset, numero);
    // A program change leaves the stored bank select values as they were.
    EXPECT_EQ(plugin->bankLsb(), lsb);
    EXPECT_EQ(plugin->bankMsb(), msb);
}

TEST(CVelto, BankSelectControllersAreStored)
{
    PluginRig rig;
    auto plugin = rig.make();
    // Controller 0 carries the bank's most significant byte and controller 32 its least
    // significant, as MIDI defines them.
    vst2::MidiEvent msb{
        vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0xB0, 0, 5, 0}, 0, 0, 0, 0};
    vst2::MidiEvent lsb{
        vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0xB0, 32, 9, 0}, 0, 0, 0, 0};
    vst2::EventListStorage<2> list;
    list.numEvents = 2;
    list.events[0] = reinterpret_cast<vst2::Event*>(&msb);
    list.events[1] = reinterpret_cast<vst2::Event*>(&lsb);
    dispatch(*plugin, vst2::effProcessEvents, 0, 0, list.list());
    EXPECT_EQ(plugin->bankMsb(), 5);
    EXPECT_EQ(plugin->bankLsb(), 9);
}

TEST(CVelto, ReadsItsOptionsAtStartUp)
{
    PluginRig rig;
    std::filesystem::create_directories(rig.userFolder());
    // Only two options are named, each set to 1.
    std::ofstream(rig.userFolder() + "options") << "!INCR_WHEEL#1#\n!SUSTAIN_PEDAL#1#\n";
    auto plugin = rig.make();
    EXPECT_EQ(plugin->zone().incrWheel, 1.0f);
    EXPECT_EQ(plugin->zone().sustainPedal, 1.0f);
    // layerLocked is absent from the file and still reads 1.
    EXPECT_EQ(plugin->zone().layerLocked, 1.0f) << "options the file does not name keep their defaults";
}

TEST(CVelto, AStaleChangeFileIsRemovedAtCreation)
{
    PluginRig rig;
    std::filesystem::create_directories(rig.userFolder());
    const std::string modif = rig.userFolder() + "Modif";
    // A leftover change notice from an earlier run is in place before the instance is made.
    std::ofstream(modif) << "!NUM_INSTANCE_MOD#000001#\n";
    auto plugin = rig.make();
    EXPECT_FALSE(std::filesystem::exists(modif));
}

TEST(CVelto, TheInstanceThatDidNotChangeTheLibraryRescansIt)
{
    PluginRig rig;
    auto changer = rig.make();
    auto other = rig.make();
    // Distinct instance numbers are what lets the notice tell the instance that made a change from
    // the others.
    ASSERT_NE(changer->instanceNumber(), other->instanceNumber());
    const std::string modif = rig.userFolder() + "Modif";
    const int before = other->libraries().GestionPresetProgramme.RetourneNombrePresetTotal();

    // The changer adds a preset and leaves its notice, as the library does after a change.
    std::filesystem::copy(std::string(velto::build::kTestDataDir) + "/Factory/preset0001.inf",
                          rig.userFolder() + "preset1005.inf");
    std::filesystem::copy(std::string(velto::build::kTestDataDir) + "/Factory/preset0001.prt",
                          rig.userFolder() + "preset1005.prt");
    // The notice names the changer, so only instances with other numbers should rescan.
    std::ofstream(modif) << "!NUM_INSTANCE_MOD#" << changer->instanceNumber() << "#\n";

    tick(*changer, 9);
    // After nine ticks the notice holds no "!NUM_INSTANCE#" entry, so the changer has not yet
    // polled it.
    EXPECT_EQ(readFile(modif).find("!NUM_INSTANCE#"), std::string::npos) << "polled every tenth tick only";
    // The tenth tick is the changer's poll; it sees its own number and keeps its preset count.
    tick(*changer);
    EXPECT_EQ(changer->libraries().GestionPresetProgramme.RetourneNombrePresetTotal(), before)
        << "its own change needs no rescan";
    // The other instance's tenth tick rescans the library and finds the copied preset, while the
    // notice stays for the instances still to poll.
    tick(*other, 10);
    EXPECT_EQ(other->libraries().GestionPresetProgramme.RetourneNombrePresetTotal(), before + 1);
    EXPECT_TRUE(std::filesystem::exists(modif));
    // A second poll of the same notice adds nothing and removes the notice.
    tick(*other, 10);
    EXPECT_EQ(other->libraries().GestionPresetProgramme.RetourneNombrePresetTotal(), before + 1)
        << "one rescan per notice";
    EXPECT_FALSE(std::filesystem::exists(modif)) << "the first instance to poll again removes the notice";
}

TEST(CVelto, TwoPluginsComeAndGoInEitherOrder)
{
    PluginRig rig;
    for (bool firstGoesFirst : {true, false})
    {
        // Timers run on their own threads here: the host does not drive them.
        auto first = rig.make(nullptr);
        // make(nullptr) starts instances whose timers run on their own threads, so destruction
        // must also stop those threads in either order.
        auto second = rig.make(nullptr);
        EXPECT_TRUE(first->isReady() && second->isReady());
        if (firstGoesFirst)
            first.reset();
        else
            second.reset();
        // Whichever instance remains must still render silence with its partner gone.
        auto& left = first ? first : second;
        EXPECT_TRUE(rendersSilence(*left, 100));
        left.reset();
    }
}

// The audio thread processes while the host thread changes state and the timer ticks: run under
// ThreadSanitizer to prove that they share nothing unguarded.
TEST(CVelto, ProcessingRunsWhileTheHostAndTheTimerWork)
{
    PluginRig rig;
    auto plugin = rig.make();
    const std::vector<unsigned char> image = chunkOf(*plugin);
    // Set once the control thread has finished its 40 rounds; the audio loop runs until then and
    // for at least 50 blocks.
    std::atomic<bool> done{false};
    std::thread control(
        [&]
        {
            // Each round replaces the state, alternates the sample rate, reprograms, restarts and
            // ticks three times, all while the main thread processes audio.
            for (int i = 0; i < 40; ++i)
            {
                std::vector<unsigned char> copy = image;
                dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data());
                dispatch(*plugin, vst2::effSetSampleRate, 0, 0, nullptr, i % 2 ? 48000.0f : 44100.0f);
                dispatch(*plugin, kRequestReprogram);
                dispatch(*plugin, kRequestRestart);
                tick(*plugin, 3);
                vst2::PinProperties props{};
                dispatch(*plugin, vst2::effGetOutputProperties, 1, 0, &props);
            }
            done = true;
        });
    // A note at frame 5 and a program change at frame 0 are sent again before every block.
    vst2::MidiEvent note{
        vst2::kMidiEventType, sizeof(vst2::MidiEvent), 5, 0, 0, 0, {0x90, 60, 100, 0}, 0, 0, 0, 0};
    vst2::MidiEvent change{
        vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0xC0, 1, 0, 0}, 0, 0, 0, 0};
    vst2::EventListStorage<2> list;
    list.numEvents = 2;
    list.events[0] = reinterpret_cast<vst2::Event*>(&note);
    list.events[1] = reinterpret_cast<vst2::Event*>(&change);
    int blocks = 0;
    // The loop ends only once both conditions hold, so a fast control thread still leaves 50
    // blocks to check.
    while (!done || blocks < 50)
    {
        dispatch(*plugin, vst2::effProcessEvents, 0, 0, list.list());
        // Block lengths cycle between 1 and 300 frames: block 1 renders 38, block 9 renders 1 +
        // 333 % 300 = 34. Every third block is mono.
        EXPECT_TRUE(rendersFinite(*plugin, 1 + (blocks * 37) % 300, blocks % 3 != 0));
        ++blocks;
    }
    control.join();
}

TEST(CVelto, LeavesTheProcessLocaleAlone)
{
    PluginRig rig;
    // The process locale is recorded before the instance exists, then compared while it lives and
    // after it is destroyed.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    {
        auto plugin = rig.make();
        EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
    }
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

} // namespace
} // namespace velto
