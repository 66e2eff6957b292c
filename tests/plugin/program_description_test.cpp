#include "plugin/program_description.h"

#include "fake_text_source.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace velto
{
namespace
{

// A program whose layer 0 routes nothing: every amount at its centre, every destination and source 0.
struct DescriptionRig
{
    std::unique_ptr<ParamProgramme_2_0> program = std::make_unique<ParamProgramme_2_0>();
    ProgramDescription description;
    test::FakeTextSource source;
    // Working buffer handed to every CreationCommentaireLigne call.
    char scratch[256] = {};

    DescriptionRig()
    {
        // Zeroing first leaves every destination and source code at 0, so only the fields a test
        // sets can add to a line.
        std::memset(program.get(), 0, sizeof(ParamProgramme_2_0));
        // Fields 81 to 88 hold amounts whose centre 0.5 adds nothing; for example, moving field 88
        // to 0.4 makes the bend appear.
        for (int field = 81; field <= 88; ++field)
            layer()[field] = 0.5f;
        // Matrix slots take three fields each from field 166: source, destination, amount. So slot
        // 1 is fields 166 to 168 and slot 6 is fields 181 to 183; this loop centres each amount.
        for (int slot = 0; slot < 6; ++slot)
            layer()[168 + 3 * slot] = 0.5f;
        source.fields = {{5, "Ambient"}, {6, "Pad"}, {4, "Warm"}};
    }

    float* layer() { return program->layers[0].Valeurs; }
    // Keyboard entry 0 is the play mode, entry 1 the unison count and entry 2 the polyphony count.
    float* keyboard() { return program->keyboard[0].Entrees; }

    std::string line(int n)
    {
        // The description is always rebuilt from layer 0 and block 0.
        description.CreationCommentaireLigne(program.get(), 0, 0, source, {}, scratch);
        return description.line(n);
    }
};

TEST(ProgramDescription, StartsWithADashOnEveryLine)
{
    ProgramDescription description;
    for (int n = 1; n <= 6; ++n)
        EXPECT_STREQ(description.line(n), "-") << n;
    EXPECT_STREQ(description.line(0), "");
    EXPECT_STREQ(description.line(7), "");
}

TEST(ProgramDescription, FirstLineNamesTypeStyleAndFeeling)
{
    DescriptionRig rig;
    EXPECT_EQ(rig.line(1), "Pad for Ambient with Warm feeling");
    EXPECT_EQ(rig.line(6), "-") << "line 6 is never written";

    // Each name is 63 characters, so the line is cut. Its first 68 characters are the 63 type
    // characters plus " for ".
    rig.source.fields = {{5, std::string(63, 's')}, {6, std::string(63, 't')}, {4, std::string(63, 'f')}};
    const std::string cut = rig.line(1);
    EXPECT_EQ(cut.size(), kCommentLineLength) << "three long names are cut to the line";
    EXPECT_EQ(cut.substr(0, 68), std::string(63, 't') + " for ");
}

TEST(ProgramDescription, SecondLineDescribesThePlayMode)
{
    struct Case
    {
        float mode, unison, polyphony;
        const char* text;
    };
    // Counts are stored one below what is shown: polyphony 7 gives 8 voices and unison 1 gives 2.
    // A unison of 0 drops the Unison clause. Modes 0 to 4 are polyphonic and 5 to 7 monophonic,
    // which ignore polyphony; 9 and the fraction 0.5 give an error.
    const Case cases[] = {
        {0, 1, 7, "Instrument Polyphonic, reset mode with 8 voices and 2 Unison"},
        {1, 0, 15, "Instrument Polyphonic, circular mode with 16 voices"},
        {2, 9, 3, "Instrument Polyphonic, circular mode with 4 voices and 6 Unison"},
        {3, 0, 0, "Instrument Polyphonic, last assigned mode with 1 voices"},
        {4, 4, 1, "Instrument Polyphonic, random mode with 2 voices and 5 Unison"},
        {5, 0, 0, "Instrument Monophonic, low priority mode"},
        {5, 3, 0, "Instrument Monophonic, low priority mode with 4 Unison"},
        {6, 0, 9, "Instrument Monophonic,high priority mode"},
        {7, 2, 0, "Instrument Monophonic,last priority mode with 3 Unison"},
        {9, 0, 0, "Instrument error"},
        {0.5f, 0, 0, "Instrument error"},
        {0, 0, 1e30f,
         "Instrument Polyphonic, reset mode with 1000001 voices"}, // a damaged count stays a number
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        DescriptionRig rig;
        rig.keyboard()[0] = c.mode;
        rig.keyboard()[1] = c.unison;
        rig.keyboard()[2] = c.polyphony;
        EXPECT_EQ(rig.line(2), c.text) << c.mode << " " << c.unison;
    }
}

TEST(ProgramDescription, EffectLfosAndGlide)
{
    DescriptionRig rig;
    // With every destination at 0, each line names only its fixed source.
    EXPECT_EQ(rig.line(3), "VCA modulated by : ENV1");
    EXPECT_EQ(rig.line(4), "VCO modulated by : KEYB");
    EXPECT_EQ(rig.line(5), "VCF modulated by : ENV2");

    // Fields 97 to 99 are effect depths, and fields 102 to 104 pick the LFO: 0 gives LFO1, 0.5
    // gives LFO2 and 0.9 gives LFO3.
    rig.layer()[99] = 0.1f;  // tremolo
    rig.layer()[104] = 0.5f; // from LFO 2
    rig.layer()[97] = 0.2f;  // vibrato
    rig.layer()[102] = 0.0f; // from LFO 1
    rig.layer()[98] = 1.0f;  // auto-wah
    rig.layer()[103] = 0.9f; // from LFO 3
    EXPECT_EQ(rig.line(3), "VCA modulated by : ENV1,LFO2 (Trem.)");
    EXPECT_EQ(rig.line(4), "VCO modulated by : KEYB,LFO1 (Vib.)");
    EXPECT_EQ(rig.line(5), "VCF modulated by : ENV2,LFO3 (AutoW.)");

    rig.layer()[97] = 0.0f;
    rig.layer()[76] = 1.0f; // glide
    rig.layer()[77] = 1.0f; // portamento
    EXPECT_EQ(rig.line(4), "VCO modulated by : KEYB") << "neither oscillator glides";
    // Only once field 74 is non-zero do the glide and portamento fields show on the VCO line.
    rig.layer()[74] = 0.5f;
    EXPECT_EQ(rig.line(4), "VCO modulated by : KEYB,Glide,Port.");
}

TEST(ProgramDescription, ModulationsOfEachGroup)
{
    DescriptionRig rig;
    // Slot 1: LFO2 to "VCF Freq" at 0.7; wheel destination 1 to "VCF Freq" with wheel amount 1 at 0.2.
    rig.layer()[166] = 6;
    // Destination code 10 is "VCF Freq", and source 6 shows as LFO2.
    rig.layer()[167] = 10;
    rig.layer()[168] = 0.7f;
    rig.layer()[93] = 10;
    rig.layer()[85] = 0.2f;
    EXPECT_EQ(rig.line(5), "VCF modulated by : ENV2,LFO2,Wheel");

    // Slot 2 at the centre adds nothing; slot 3 with a source without text adds nothing either.
    rig.layer()[169] = 1;
    rig.layer()[170] = 39;
    rig.layer()[172] = 9;
    rig.layer()[173] = 39;
    rig.layer()[174] = 0.1f;
    EXPECT_EQ(rig.line(5), "VCF modulated by : ENV2,LFO2,Wheel");
    // Moving slot 2's amount off centre adds its source ADSR1 (code 1). It is listed after Wheel
    // because entries follow destination code, not slot order.
    rig.layer()[171] = 0.6f;
    EXPECT_EQ(rig.line(5), "VCF modulated by : ENV2,LFO2,Wheel,ADSR1")
        << "code by code: VCF Freq, then Frq12/FmtV";

    rig.layer()[175] = 20; // slot 4: mask envelope 2 to the amplifier
    rig.layer()[176] = 9;
    // An amount of 0.0 is off centre, so it counts as much as 1.0 would.
    rig.layer()[177] = 0.0f;
    rig.layer()[91] = 9; // velocity 1 to the amplifier
    rig.layer()[83] = 1.0f;
    rig.layer()[95] = 9; // bend up to the amplifier, bend amounts at the centre
    EXPECT_EQ(rig.line(3), "VCA modulated by : ENV1,MSQ_ENV2,Vel.");
    rig.layer()[88] = 0.4f; // bend down amount: either amount counts
    EXPECT_EQ(rig.line(3), "VCA modulated by : ENV1,MSQ_ENV2,Vel.,Bend.");
}

TEST(ProgramDescription, ExpressionCountsOncePerDestinationCode)
{
    DescriptionRig rig;
    rig.layer()[81] = 0.8f;
    // Field 81 is the expression amount. With both expression destinations on code 18, "Expr"
    // appears once; moving one to code 17, also a VCO target, lists it twice.
    rig.layer()[89] = 18;
    rig.layer()[90] = 18;
    EXPECT_EQ(rig.line(4), "VCO modulated by : KEYB,Expr");
    rig.layer()[90] = 17;
    EXPECT_EQ(rig.line(4), "VCO modulated by : KEYB,Expr,Expr");
}

TEST(ProgramDescription, EverySourceText)
{
    const struct
    {
        float code;
        const char* text;
    } cases[] = {{1, ",ADSR1"}, {2, ",ADSR2"}, {3, ",ADSR3"}, {4, ""},           {5, ",LFO1"},
                 {7, ",LFO3"},  {8, ",NOISE"}, {9, ""},       {12, ""},          {13, ",OSC1"},
                 {14, ",OSC2"}, {17, ",MSQ1"}, {18, ",MSQ2"}, {19, ",MSQ_ENV1"}, {20, ",MSQ_ENV2"},
                 {21, ""},      {5.5f, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        DescriptionRig rig;
        rig.layer()[181] = c.code; // slot 6 to "Osc2 Freq"
        rig.layer()[182] = 35;
        rig.layer()[183] = 0.0f;
        EXPECT_EQ(rig.line(4), std::string("VCO modulated by : KEYB") + c.text) << c.code;
    }
}

TEST(ProgramDescription, ReadsTheLayerAndBlockItIsGiven)
{
    DescriptionRig rig;
    rig.program->layers[3].Valeurs[99] = 1.0f;
    // The second argument picks the layer, so the tremolo set only on layer 3 shows up here.
    rig.description.CreationCommentaireLigne(rig.program.get(), 3, 0, rig.source, {}, rig.scratch);
    EXPECT_STREQ(rig.description.line(3), "VCA modulated by : ENV1,LFO1 (Trem.)");
    rig.description.CreationCommentaireLigne(rig.program.get(), 8, 0, rig.source, {}, rig.scratch);
    EXPECT_STREQ(rig.description.line(3), "VCA modulated by : ENV1,LFO1 (Trem.)")
        << "no layer 8: nothing changes";
    // A null program is only called here; nothing is checked afterwards.
    rig.description.CreationCommentaireLigne(nullptr, 0, 0, rig.source, {}, rig.scratch);
}

TEST(ProgramDescription, FreeTextFillsTheLines)
{
    struct Case
    {
        std::string text;
        const char* lines[5];
    };
    const Case cases[] = {
        {"one", {"one", "", "", "", ""}},
        {"one\ntwo\r\nthree", {"one", "two", "three", "", ""}},
        {"a\n\n\nb", {"a", "", "b", "", ""}}, // at most two line breaks are skipped
        {"1\n2\n3\n4\n5\n6\n7", {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        ProgramDescription description;
        description.CopieCommentaireLigne(c.text.c_str());
        for (int n = 0; n < 5; ++n)
            EXPECT_STREQ(description.line(n + 1), c.lines[n]) << c.text << " line " << n + 1;
        EXPECT_STREQ(description.line(6), "-");
    }

    ProgramDescription description;
    const std::string longText = std::string(160, 'x') + "\ny";
    description.CopieCommentaireLigne(longText.c_str());
    EXPECT_EQ(std::string(description.line(1)), std::string(150, 'x'));
    EXPECT_EQ(std::string(description.line(2)), std::string(10, 'x'));
    EXPECT_STREQ(description.line(3), "y");
    description.CopieCommentaireLigne(nullptr);
}

TEST(ProgramDescription, NamesOfAllowedCharacters)
{
    const struct
    {
        const char* text;
        int length;
        bool valid;
    } cases[] = {
        {"Pad 2", 32, true},  {"Brass (A&B) +5/-3_x", 32, true},
        {"Pad.2", 32, false}, {"", 32, false},
        {"abcd", 4, false},   {"abc", 4, true},
        {"abcde", 4, false},  {"caf\xc3\xa9", 32, false},
        {nullptr, 32, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // Letters, digits, spaces and ( ) & + / - _ are accepted, while '.', non-ASCII bytes,
        // empty text and null are not. The length counts the terminator, so "abc" fits in 4 but
        // "abcd" does not.
        EXPECT_EQ(ProgramDescription::checkName(c.text, c.length), c.valid) << (c.text ? c.text : "null");
    }
}

} // namespace
} // namespace velto
