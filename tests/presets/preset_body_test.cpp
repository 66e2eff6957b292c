/*
 * Checks PresetBody's writer and reader of the text body of a preset. `bodyOf` writes a program,
 * or only its pattern part, to a temporary file and returns the file's text, and `readBody` parses
 * a text back into a program. The round-trip check compares values through GetNomParametre for
 * each key whose readBack says it is read again. The layout checks expect exact lines, and the
 * reader checks feed bad, oversized or binary bodies to confirm that only named, sound values
 * change.
 */
#include "presets/preset_body.h"

#include "params/param_keys.h"
#include "params/text_field.h"
#include "test_files.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace velto::test
{
namespace
{

// Writes through the sequencer writer when `pattern` is set and the general writer otherwise, then
// reads the whole file back one byte at a time.
std::string bodyOf(const ParamProgramme_2_0& program, bool pattern = false)
{
    FilePtr file(std::tmpfile());
    if (pattern)
        PresetBody::EcritureParametresSequencer(file.get(), program);
    else
        PresetBody::EcritureParametresGen(file.get(), program);
    // The writer leaves the position at the end, so without the rewind fgetc would meet EOF at
    // once and the text would be empty.
    std::rewind(file.get());
    std::string text;
    for (int c; (c = std::fgetc(file.get())) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// Fields the body does not name keep the values the caller put in `program`, and the reader checks
// below depend on that.
void readBody(const std::string& text, ParamProgramme_2_0& program, bool pattern = false)
{
    FilePtr file = memoryFile(text);
    const ParamContext context;
    if (pattern)
        PresetBody::LectureParametreSequencer(file.get(), program, context);
    else
        PresetBody::LectureParametreGen(file.get(), program, context);
}

/// A program whose every value differs, lies inside its field's range and survives six printed digits.
ParamProgramme_2_0 patternedProgram()
{
    // Zero-initialised, so any field the loops below do not set stays 0.
    ParamProgramme_2_0 program{};
    program.generalOn = 1.0f;
    for (int layer = 0; layer < kLayerCount; ++layer)
        for (int field = 0; field < kLayerFieldCount; ++field)
            program.layers[layer].Valeurs[field] =
                static_cast<float>((field * 7 + layer) % 64) / 64.0f + 0.0078125f;
    for (int entry = 0; entry < kKeyboardEntryCount; ++entry)
        program.keyboard[0].Entrees[entry] = static_cast<float>(entry % 16) / 16.0f + 0.03125f;
    copyTextField(program.keyboard[0].voicesOrder(), kVoicesOrderSize, "0123");
    copyTextField(program.keyboard[0].chordSequence(), kChordSequenceSize, "C E G");
    // For entry 40: (40%32)/32 + 1/64 = 0.265625.
    for (int entry = 0; entry < kGlobalEntryCount; ++entry)
        program.global[entry] = static_cast<float>(entry % 32) / 32.0f + 0.015625f;
    InfoPreset& info = program.sequencerInfo;
    copyTextField(info.NomPreset, "Groove");
    copyTextField(info.NomBanque, "Beats");
    copyTextField(info.NomAuteur, "Ann");
    copyTextField(info.NomGenre, "House");
    copyTextField(info.NomFeeling, "Warm");
    copyTextField(info.NomType, "Gate");
    copyTextField(info.NomProjet, "Live");
    // The dates begin with a space, and ProgramBodyLayout expects them written with that space in
    // place.
    copyTextField(info.DateCreation, " 01/02/2020");
    copyTextField(info.DateModification, " 03/04/2021");
    info.Identificateur = 77;
    return program;
}

// Only these three readBack values count as read back; keys with any other value are left out of
// the round trip.
bool readsBack(KeyReadBack readBack)
{
    return readBack == KeyReadBack::Yes || readBack == KeyReadBack::WhileGuiFollows ||
           readBack == KeyReadBack::WhileLevelFollows;
}

TEST(PresetBody, RoundTripKeepsEveryParameterThatIsReadBack)
{
    const ParamProgramme_2_0 program = patternedProgram();
    ParamProgramme_2_0 back{};
    readBody(bodyOf(program), back);

    int compared = 0;
    for (int index = 0; index < kParameterCount; ++index)
    {
        const ParamKey* key = paramKeyOfIndex(index);
        if (key == nullptr || !readsBack(key->readBack))
            continue;
        for (int layer = 0; layer < kLayerCount; ++layer)
        {
            char name[kParamKeyBufferSize];
            char text[kChaineParametreSize];
            // The different starting values make sure that a call which fills neither value cannot
            // pass the equality below.
            float written = -1.0f;
            float read = -2.0f;
            ASSERT_EQ(GetNomParametre(&program, name, sizeof name, &written, index, layer, 0, text), 1)
                << index;
            GetNomParametre(&back, name, sizeof name, &read, index, layer, 0, text);
            EXPECT_EQ(read, written) << name << " layer " << layer;
            ++compared;
            // A key not stored per layer is compared once, for layer 0, and then the layer loop
            // stops.
            if (key->storage != KeyStorage::Layer)
                break;
        }
    }
    // The lower bound makes a loop that skipped almost every key fail, even though each comparison
    // it did make passed.
    EXPECT_GT(compared, 1500);
    EXPECT_STREQ(back.keyboard[0].chordSequence(), "C E G");
    // memcmp covers only the bytes of InfoPreset that come before Favori, so fields from Favori on
    // are not checked here.
    EXPECT_EQ(std::memcmp(&back.sequencerInfo, &program.sequencerInfo, offsetof(InfoPreset, Favori)), 0);
    EXPECT_STREQ(back.sequencerInfo.DateModification, " 03/04/2021");
    EXPECT_EQ(back.sequencerInfo.Identificateur, 77);
}

TEST(PresetBody, WritesTheLateLayerValuesOfEveryLayer)
{
    ParamProgramme_2_0 program{};
    const ParamKey* release = findParamKey("ADSR4_RELEASE");
    const ParamKey* lfo = findParamKey("LFO2_VCA");
    ASSERT_NE(release, nullptr);
    ASSERT_NE(lfo, nullptr);
    // Non-zero values on layers 5 and 7 show whether layers other than 0 are written and read.
    program.layers[5].Valeurs[release->position] = 0.375f;
    program.layers[7].Valeurs[lfo->position] = 0.625f;
    const std::string body = bodyOf(program);
    // Each line has the form key, layer, then the value printed with six digits: 0.375 becomes
    // 3.750000e-01.
    EXPECT_NE(body.find("!ADSR4_RELEASE#5#3.750000e-01#\n"), std::string::npos);
    EXPECT_NE(body.find("!LFO2_VCA#7#6.250000e-01#\n"), std::string::npos);
    // Each of these keys is expected eight times in the body.
    for (const char* key : {"!ADSR4_MIDI_SYNC#", "!FILTRE_GLIDE_ON#", "!GLISSENDO_ON#",
                            "!O1_PWM_OSCILLATEUR2#", "!LFO1_OSC1_FREQ#"})
    {
        std::size_t count = 0;
        // The next search starts one past the last match, so each occurrence is counted once.
        for (std::size_t at = body.find(key); at != std::string::npos; at = body.find(key, at + 1))
            ++count;
        EXPECT_EQ(count, 8u) << key;
    }
    EXPECT_EQ(body.find("VOICES_ORDER_TAB"), std::string::npos);

    ParamProgramme_2_0 back{};
    readBody(body, back);
    EXPECT_EQ(back.layers[5].Valeurs[release->position], 0.375f);
    EXPECT_EQ(back.layers[7].Valeurs[lfo->position], 0.625f);
}

TEST(PresetBody, ProgramBodyLayout)
{
    const std::vector<std::string> lines = linesOf(bodyOf(patternedProgram()));
    ASSERT_GT(lines.size(), 20u);
    // The body opens with the preset version, 2.0 printed in the same e-notation.
    EXPECT_EQ(lines[0], "!VERSION_PRESET#2.000000e+00#");
    for (int layer = 0; layer < kLayerCount; ++layer)
        EXPECT_EQ(lines[static_cast<std::size_t>(1 + layer)].rfind(
                      "!COARSE_TUNE_OSCILLATEUR1#" + std::to_string(layer) + "#", 0),
                  0u);
    // The last eleven lines are the information block: its header, seven texts, two dates and the
    // identifier. The mark is not among them.
    const std::vector<std::string> tail(lines.end() - 11, lines.end());
    const std::vector<std::string> expectedTail = {"!INFORMATION_SEQUENCER#",
                                                   "!PRESET#Groove#",
                                                   "!BANQUE#Beats#",
                                                   "!AUTEUR#Ann#",
                                                   "!STYLE#House#",
                                                   "!FEELING#Warm#",
                                                   "!TYPE#Gate#",
                                                   "!PROJET#Live#",
                                                   "!CREATION# 01/02/2020#",
                                                   "!MODIFICATION# 03/04/2021#",
                                                   "!IDENTIFICATEUR#77#"};
    EXPECT_EQ(tail, expectedTail);

    // Returns the first line that starts with the prefix, or an empty string, which then fails the
    // comparisons.
    auto lineOf = [&](const std::string& prefix)
    {
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                return line;
        return std::string();
    };
    // The chord sequence is written with 0 in its layer place and the text as it stands.
    EXPECT_EQ(lineOf("!ARP_CHORD_SEQUENCE#"), "!ARP_CHORD_SEQUENCE#0#C E G#");
    EXPECT_EQ(
        lineOf(std::string("!") + keyOfIndex(72) + "#").rfind(std::string("!") + keyOfIndex(72) + "#0#", 0),
        0u);
    // DETUNE is written with 1 in its second place, the same form the reader cases use.
    EXPECT_EQ(lineOf("!DETUNE#").rfind("!DETUNE#1#", 0), 0u);
}

TEST(PresetBody, PatternBodyHasEightyOneLines)
{
    ParamProgramme_2_0 program{};
    program.global[kGlobalLocatorActif + 15] = 1.0f;
    program.global[kGlobalLocatorLevel2 + 3] = 0.5f;
    const std::vector<std::string> lines = linesOf(bodyOf(program, true));
    ASSERT_EQ(lines.size(), 81u);
    EXPECT_EQ(lines[1].rfind("!LOCATOR1_ACTIF#0#", 0), 0u);
    EXPECT_EQ(lines[2].rfind("!LOCATOR1_ON#0#", 0), 0u);
    EXPECT_EQ(lines[3].rfind("!LOCATOR1_OFF#0#", 0), 0u);
    EXPECT_EQ(lines[4].rfind("!LOCATOR1_LEVEL1#0#", 0), 0u);
    EXPECT_EQ(lines[5].rfind("!LOCATOR1_LEVEL2#0#", 0), 0u);
    EXPECT_EQ(lines[76], "!LOCATOR16_ACTIF#15#1.000000e+00#");

    ParamProgramme_2_0 back{};
    readBody(bodyOf(program, true), back, true);
    EXPECT_EQ(back.global[kGlobalLocatorActif + 15], 1.0f);
    EXPECT_EQ(back.global[kGlobalLocatorLevel2 + 3], 0.5f);
}

/// A literal with its zero bytes kept.
template <std::size_t N> std::string withZeros(const char (&text)[N])
{
    // N-1 drops the literal's own final zero but keeps the zeros inside it, which a std::string
    // built from a char pointer would cut off at.
    return std::string(text, N - 1);
}

struct ReadCase
{
    const char* name;
    std::string body;
    float detune;       // expected DETUNE (starts at 0.5)
    float coarseLayer3; // expected COARSE_TUNE_OSCILLATEUR1 of layer 3 (starts at 0.5)
};

TEST(PresetBody, ReaderStoresOnlyWhatIsSoundAndNamed)
{
    // About a megabyte in whole 750-byte tokens, so that the key after it is read as a key again.
    const std::string megabyte(750 * 1398, 'Z');
    // An unknown key skips its two values, so the DETUNE after it still reads 0.25. Layers -3 and
    // 99 are ignored. A DETUNE with no value reads 0. A zero byte ends only the token it is in, so
    // the key after it is still read.
    const ReadCase cases[] = {
        {"one layer", "!COARSE_TUNE_OSCILLATEUR1#3#7.500000e-01#\n", 0.5f, 0.75f},
        {"tenth", "!DETUNE#1#1.000000e-01#\n", 0.1f, 0.5f},
        {"nan refused", "!DETUNE#1#nan#\n!COARSE_TUNE_OSCILLATEUR1#3#-inf#\n", 0.5f, 0.5f},
        {"out of float range refused", "!DETUNE#1#1e300#\n", 0.5f, 0.5f},
        {"layer outside the record",
         "!COARSE_TUNE_OSCILLATEUR1#-3#0.25#\n!COARSE_TUNE_OSCILLATEUR1#99#0.25#\n", 0.5f, 0.5f},
        {"unknown key costs two tokens", "!NO_SUCH_KEY#1#2#\n!DETUNE#1#0.25#\n", 0.25f, 0.5f},
        {"version line", "!VERSION_PRESET#nan#\n!DETUNE#1#0.25#\n", 0.25f, 0.5f},
        {"truncated entry reads zero", "!DETUNE#1#", 0.0f, 0.5f},
        {"zero byte ends a token only", withZeros("!DETUNE#1#0.25\0#!COARSE_TUNE_OSCILLATEUR1#3#0.125#"),
         0.25f, 0.125f},
        {"megabyte line", "!" + megabyte + "#\n!DETUNE#1#0.25#\n", 0.25f, 0.5f},
        {"megabyte line shifts the stream", "!" + megabyte + "Z#\n!DETUNE#1#0.25#\n", 0.5f, 0.5f},
        {"binary", withZeros("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe"), 0.5f, 0.5f},
    };
    const ParamKey* detune = findParamKey("DETUNE");
    ASSERT_NE(detune, nullptr);
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParamProgramme_2_0 program{};
        // Everything starts at 0.5, so any write the reader makes shows up.
        program.global[detune->position] = 0.5f;
        for (int layer = 0; layer < kLayerCount; ++layer)
            program.layers[layer].Valeurs[1] = 0.5f;
        readBody(c.body, program);
        EXPECT_EQ(program.global[detune->position], c.detune);
        EXPECT_EQ(program.layers[3].Valeurs[1], c.coarseLayer3);
        // Layer 2 must keep 0.5, so an entry for layer 3 never lands on a neighbouring layer.
        EXPECT_EQ(program.layers[2].Valeurs[1], 0.5f);
    }
}

TEST(PresetBody, ChordTextAndSequencerNumber)
{
    struct Case
    {
        std::string body;
        std::string chord;
        int sequencerNumber;
    };
    // A chord with index 5 or with 40 characters is refused and keeps "old". 12.7 is stored as 12,
    // while nan and 1e30 are refused and leave the zeroed 0.
    const Case cases[] = {
        {"!ARP_CHORD_SEQUENCE#0#C E G#\n", "C E G", 0},
        {"!ARP_CHORD_SEQUENCE#5#C E G#\n", "old", 0},
        {"!ARP_CHORD_SEQUENCE#0#" + std::string(40, 'c') + "#\n", "old", 0},
        {"!NUM_PRESET_SEQUENCER#12.7#\n", "old", 12},
        {"!NUM_PRESET_SEQUENCER#nan#\n!NUM_PRESET_SEQUENCER#1e30#\n", "old", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        ParamProgramme_2_0 program{};
        // Set beforehand so that a refused chord shows as unchanged.
        copyTextField(program.keyboard[0].chordSequence(), kChordSequenceSize, "old");
        readBody(c.body, program);
        EXPECT_EQ(std::string(program.keyboard[0].chordSequence()), c.chord) << c.body;
        EXPECT_EQ(program.NUM_PRESET_SEQUENCER, c.sequencerNumber) << c.body;
    }
}

// An empty text of the information block reads back empty, and every other one in its own field.
TEST(PresetBody, EmptyInformationTextsReadBackInTheirPlaces)
{
    struct Case
    {
        const char* name;
        void (*empty)(InfoPreset&);
    };
    const Case cases[] = {
        {"no project", [](InfoPreset& i) { i.NomProjet[0] = '\0'; }},
        {"no name", [](InfoPreset& i) { i.NomPreset[0] = '\0'; }},
        {"no dates", [](InfoPreset& i) { i.DateCreation[0] = i.DateModification[0] = '\0'; }},
        {"nothing", [](InfoPreset& i) { i = InfoPreset{}; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParamProgramme_2_0 program = patternedProgram();
        c.empty(program.sequencerInfo);
        const std::string body = bodyOf(program);
        // `back` starts full, so an emptied text that was not written, or a value that slid into a
        // neighbouring field, would leave the patterned text and fail.
        ParamProgramme_2_0 back = patternedProgram();
        readBody(body, back);
        const InfoPreset& a = back.sequencerInfo;
        const InfoPreset& b = program.sequencerInfo;
        for (const auto& [read, written] : {std::pair{a.NomPreset, b.NomPreset},
                                            {a.NomBanque, b.NomBanque},
                                            {a.NomAuteur, b.NomAuteur},
                                            {a.NomGenre, b.NomGenre},
                                            {a.NomFeeling, b.NomFeeling},
                                            {a.NomType, b.NomType},
                                            {a.NomProjet, b.NomProjet},
                                            {a.DateCreation, b.DateCreation},
                                            {a.DateModification, b.DateModification}})
            EXPECT_STREQ(read, written);
        EXPECT_EQ(a.Identificateur, b.Identificateur);
        // Writing the record read back gives the same text, so one round trip changes nothing.
        EXPECT_EQ(bodyOf(back), body) << "written again, the body is the same";
    }
}

TEST(PresetBody, InformationValuesThatDoNotFitAreIgnored)
{
    // The lengths straddle each field's limit: 64 'p' is refused and 63 'b' stored, 16 creation
    // digits are refused and 15 modification digits stored.
    std::string body = "!INFORMATION_SEQUENCER#\n!PRESET#" + std::string(64, 'p') + "#\n!BANQUE#" +
                       std::string(63, 'b') + "#\n";
    for (const char* key : {"AUTEUR", "STYLE", "FEELING", "TYPE", "PROJET"})
        body += std::string("!") + key + "#v#\n";
    body += "!CREATION#" + std::string(16, '1') + "#\n!MODIFICATION#" + std::string(15, '2') +
            "#\n!IDENTIFICATEUR#9#\n";
    ParamProgramme_2_0 program{};
    // Set beforehand so that a refused value shows as the text kept.
    copyTextField(program.sequencerInfo.NomPreset, "kept");
    copyTextField(program.sequencerInfo.DateCreation, "kept");
    readBody(body, program);
    EXPECT_STREQ(program.sequencerInfo.NomPreset, "kept");
    EXPECT_EQ(std::string(program.sequencerInfo.NomBanque), std::string(63, 'b'));
    EXPECT_STREQ(program.sequencerInfo.DateCreation, "kept");
    EXPECT_EQ(std::string(program.sequencerInfo.DateModification), std::string(15, '2'));
    EXPECT_EQ(program.sequencerInfo.Identificateur, 9);
}

} // namespace
} // namespace velto::test
