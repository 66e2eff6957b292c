#include "plugin/program_description.h"

#include "params/text_field.h"
#include "platform/system/number_text.h"
#include "plugin/param_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velto
{

namespace
{

// Layer fields read here.
constexpr int kFieldVibratoAmount = 97;
constexpr int kFieldAutoWahAmount = 98;
constexpr int kFieldTremoloAmount = 99;
constexpr int kFieldVibratoSource = 102;
constexpr int kFieldAutoWahSource = 103;
constexpr int kFieldTremoloSource = 104;
constexpr int kSlotCount = 6;
// Performance amounts (fields 81 to 88) and their destinations (89 to 96), in pairs.
constexpr int kFieldExpressionAmount = 81;
constexpr int kFieldVelocityAmount = 83;
constexpr int kFieldWheelAmount = 85;
constexpr int kFieldBendAmount = 87; // plus, then minus
constexpr int kPerformanceDestinationOffset = 8;

// Keyboard entries of the play mode.
constexpr int kEntryMode = 0;
constexpr int kEntryUnison = 1;
constexpr int kEntryPolyphony = 2;

// Modulation menu codes.
constexpr float kDestVca = 9;
constexpr float kDestVcf = 10;
constexpr float kDestFilter12Vowel = 39;
constexpr float kDestGlobalFreq = 17;
constexpr float kDestOscFreq = 18;
constexpr float kDestOsc1Freq = 34;
constexpr float kDestOsc2Freq = 35;

constexpr float kNeutralAmount = 0.5f; // the centre of a bipolar amount

// Maps a matrix source code to the text appended for it, each with its own leading comma; an
// unlisted code, such as 4, gives the empty text, so nothing is appended.
const char* sourceText(float code) noexcept
{
    struct SourceText
    {
        float code;
        const char* text;
    };
    static constexpr SourceText kTexts[] = {
        {1, ",ADSR1"}, {2, ",ADSR2"},     {3, ",ADSR3"},     {5, ",LFO1"},  {6, ",LFO2"},
        {7, ",LFO3"},  {8, ",NOISE"},     {13, ",OSC1"},     {14, ",OSC2"}, {17, ",MSQ1"},
        {18, ",MSQ2"}, {19, ",MSQ_ENV1"}, {20, ",MSQ_ENV2"},
    };
    for (const SourceText& entry : kTexts)
        if (entry.code == code)
            return entry.text;
    return "";
}

// Exact float comparison: 2 gives "2", while any value outside the whole numbers 0 to 4, such as
// 5.5 or 7, gives "6".
const char* unisonCount(float u) noexcept
{
    static constexpr const char* kCounts[] = {"1", "2", "3", "4", "5"};
    for (int i = 0; i < 5; ++i)
        if (u == static_cast<float>(i))
            return kCounts[i];
    return "6";
}

// Splits the selector into thirds: 0.2 picks texts[0], 0.5 texts[1], and 0.7 or anything above 1
// texts[2]; a negative selector picks texts[0].
const char* ofThirds(float selector, const char* const (&texts)[3]) noexcept
{
    return selector < 1.0f / 3.0f ? texts[0] : (selector < 2.0f / 3.0f ? texts[1] : texts[2]);
}

struct EffectLine
{
    const char* start;
    int amountField;
    int sourceField;
    const char* texts[3];
    int kind;
};

constexpr EffectLine kEffectLines[3] = {
    {"VCA modulated by : ENV1",
     kFieldTremoloAmount,
     kFieldTremoloSource,
     {",LFO1 (Trem.)", ",LFO2 (Trem.)", ",LFO3 (Trem.)"},
     1},
    {"VCO modulated by : KEYB",
     kFieldVibratoAmount,
     kFieldVibratoSource,
     {",LFO1 (Vib.)", ",LFO2 (Vib.)", ",LFO3 (Vib.)"},
     2},
    {"VCF modulated by : ENV2",
     kFieldAutoWahAmount,
     kFieldAutoWahSource,
     {",LFO1 (AutoW.)", ",LFO2 (AutoW.)", ",LFO3 (AutoW.)"},
     3},
};

} // namespace

ProgramDescription::ProgramDescription()
{
    for (char* line : LignesCommentaire)
        copyTextField(line, kCommentLineLength + 1, "-");
}

const char* ProgramDescription::line(int number) const
{
    // A number outside 1 to 6 gives the empty text rather than reading outside the array.
    if (number < 1 || number > kCommentLineCount)
        return "";
    return LignesCommentaire[number - 1];
}

void ProgramDescription::append(int line, const char* text)
{
    // line must be 1 to 6; it is not checked here.
    char* destination = LignesCommentaire[line - 1];
    const std::size_t used = strnlen(destination, kCommentLineLength);
    // A line keeps its first 150 characters: three long preset names can exceed it.
    copyTextField(destination + used, kCommentLineLength + 1 - used, text);
}

void ProgramDescription::CreationCommentaireLigne(const ParamProgramme_2_0* program, int layer,
                                                  int keyboardBlock, ParamTextSource& source,
                                                  const ConversionState& state, TextOut scratch)
{
    // With a null program or an invalid layer or block, every line keeps its previous text.
    if (!program || !isValidLayer(layer) || !isValidKeyboardBlock(keyboardBlock))
        return;
    const Layer_1_0& fields = program->layers[layer];
    const float* keyboard = program->keyboard[keyboardBlock].Entrees;

    // Line 1: type for style with feeling feeling; each text is taken out of the shared text at once.
    LignesCommentaire[0][0] = '\0';
    static constexpr struct
    {
        int32_t index;
        const char* after;
    } kLine1[] = {{406, " for "}, {405, " with "}, {407, " feeling"}};
    for (const auto& part : kLine1)
    {
        ConvertParamToValue(part.index, 0.0f, source, state, scratch);
        append(1, scratch.empty() ? "" : scratch.data());
        append(1, part.after);
    }

    // Line 2: the play mode.
    const float m = keyboard[kEntryMode];
    const float u = keyboard[kEntryUnison];
    const float p = keyboard[kEntryPolyphony];
    // Any positive unison entry counts as unison.
    const bool unison = u > 0.0f;
    copyTextField(LignesCommentaire[1], kCommentLineLength + 1, "Instrument ");
    static constexpr const char* kPolyModes[] = {
        "Polyphonic, reset mode with", "Polyphonic, circular mode with", "Polyphonic, circular mode with",
        "Polyphonic, last assigned mode with", "Polyphonic, random mode with"};
    static constexpr const char* kMonoModes[] = {
        "Monophonic, low priority mode", "Monophonic,high priority mode", "Monophonic,last priority mode"};
    // Only the whole numbers 0 to 7 give a mode: 0 to 4 are polyphonic, 5 to 7 monophonic, and
    // anything else writes "error".
    int mode = -1;
    for (int i = 0; i <= 7; ++i)
        if (m == static_cast<float>(i))
            mode = i;
    if (mode >= 0 && mode <= 4)
    {
        append(2, kPolyModes[mode]);
        char voices[32];
        // Polyphony settings are small whole numbers; anything else is held to the int range.
        const double count = std::isfinite(p) ? std::trunc(static_cast<double>(p)) : 0.0;
        platform::formatC(voices, sizeof voices, " %d voices",
                          static_cast<int>(std::clamp(count, -1.0e6, 1.0e6)) + 1);
        append(2, voices);
        if (unison)
        {
            append(2, " and ");
            append(2, unisonCount(u));
            append(2, " Unison");
        }
    }
    else if (mode >= 5)
    {
        append(2, kMonoModes[mode - 5]);
        if (unison)
        {
            append(2, " with ");
            append(2, unisonCount(u));
            append(2, " Unison");
        }
    }
    else
        append(2, "error");

    // Lines 3 to 5: amplifier, oscillators, filters.
    for (int i = 0; i < 3; ++i)
    {
        const EffectLine& effect = kEffectLines[i];
        const int line = 3 + i;
        copyTextField(LignesCommentaire[line - 1], kCommentLineLength + 1, effect.start);
        // A positive amount adds the LFO text that the source field's third selects, before the
        // modulations of the line's destinations.
        if (fields.Valeurs[effect.amountField] > 0.0f)
            append(line, ofThirds(fields.Valeurs[effect.sourceField], effect.texts));
        CommentaireLigne(fields, line, effect.kind);
    }
}

void ProgramDescription::CommentaireLigne(const Layer_1_0& layer, int line, int kind)
{
    const float* v = layer.Valeurs;
    switch (kind)
    {
    case 1:
        CheckDestination(layer, line, kDestVca);
        break;
    case 2:
        // The four pitch destinations are checked in this order, so a source whose slots reach
        // several of them is appended once for each.
        for (float code : {kDestOscFreq, kDestGlobalFreq, kDestOsc1Freq, kDestOsc2Freq})
            CheckDestination(layer, line, code);
        // Glide and portamento texts appear only when a glide oscillator switch is on.
        if (v[kLayerGlideOsc0] >= 0.5f || v[kLayerGlideOsc1] >= 0.5f)
        {
            if (v[kLayerGlideOn] >= 0.5f)
                append(line, ",Glide");
            if (v[kLayerPortamentoOn] >= 0.5f)
                append(line, ",Port.");
        }
        break;
    case 3:
        CheckDestination(layer, line, kDestVcf);
        CheckDestination(layer, line, kDestFilter12Vowel);
        break;
    default:
        break;
    }
}

void ProgramDescription::CheckDestination(const Layer_1_0& layer, int line, float code)
{
    const float* v = layer.Valeurs;
    // The second field of each slot is its destination; every matching slot appends its source, so
    // texts can repeat.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (v[kLayerFirstMatrixField + kLayerMatrixFieldsPerSlot * (slot - 1) + 1] == code)
            CheckSource(layer, line, slot);

    // Intended: a pair counts when either destination matches and either amount is off centre.
    static constexpr struct
    {
        int amountField;
        const char* text;
    } kPerformance[] = {{kFieldExpressionAmount, ",Expr"},
                        {kFieldVelocityAmount, ",Vel."},
                        {kFieldWheelAmount, ",Wheel"},
                        {kFieldBendAmount, ",Bend."}};
    for (const auto& pair : kPerformance)
    {
        const int a = pair.amountField;
        const int d = a + kPerformanceDestinationOffset;
        // For the bend pair, for example, destinations 95 and 96 and amounts 87 and 88 are read.
        if ((v[d] == code || v[d + 1] == code) && (v[a] != kNeutralAmount || v[a + 1] != kNeutralAmount))
            append(line, pair.text);
    }
}

void ProgramDescription::CheckSource(const Layer_1_0& layer, int line, int slot)
{
    // A slot's first field is its source and its third field its amount.
    const int first = kLayerFirstMatrixField + kLayerMatrixFieldsPerSlot * (slot - 1);
    CheckAmount(line, layer.Valeurs[first], layer.Valeurs[first + 2]);
}

void ProgramDescription::CheckAmount(int line, float sourceCode, float amount)
{
    // Only an amount exactly at the centre is skipped: 0.5001 still appends the source.
    if (amount == kNeutralAmount)
        return;
    append(line, sourceText(sourceCode));
}

void ProgramDescription::CopieCommentaireLigne(const char* text)
{
    // A null text leaves every line unchanged.
    if (!text)
        return;
    const char* position = text;
    for (int line = 1; line <= 5; ++line)
    {
        char* destination = LignesCommentaire[line - 1];
        std::size_t n = 0;
        // n stops at the end of the text, at a break, or at 150 characters.
        while (n < kCommentLineLength && position[n] != '\0' && position[n] != '\r' && position[n] != '\n')
            ++n;
        // The text ends within this line, so the whole remainder fits.
        if (n < kCommentLineLength && position[n] == '\0')
        {
            // The end of the text: the rest goes into this line and the following lines are emptied.
            copyTextField(destination, kCommentLineLength + 1, position);
            for (int rest = line + 1; rest <= 5; ++rest)
                LignesCommentaire[rest - 1][0] = '\0';
            return;
        }
        // A run of 150 characters or more is cut at 150, and the rest continues on the next line.
        std::memcpy(destination, position, n);
        destination[n] = '\0';
        position += n;
        for (int skipped = 0; skipped < 2 && (*position == '\r' || *position == '\n'); ++skipped)
            ++position;
    }
}

bool ProgramDescription::checkName(const char* name, int length)
{
    // A null name, a length of 0 or less, or a text longer than length is rejected before any
    // character is read.
    if (!name || length <= 0 || std::strlen(name) > static_cast<std::size_t>(length))
        return false;
    for (int i = 0; i < length; ++i)
    {
        const char c = name[i];
        if (c == '\0')
            return i > 0;
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             std::strchr("_()+- /&", c) != nullptr;
        if (!allowed)
            return false;
    }
    // Reached when the first length characters are all allowed but none ends the text.
    return false;
}

} // namespace velto
