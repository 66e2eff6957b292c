/*
 * Turns a parameter's normalised value into its display text. A compile-time table gives each
 * parameter index a Rule, and ConvertParamToValue switches on that rule, either calling the
 * conversions of param_conversions.h or formatting the value directly. Several rules read other
 * stored parameters through ParamTextSource: a sync switch chooses between a rate text and a tempo
 * text, a modulation destination chooses semitones or percent, and the mixer destination chooses
 * the vowel resonance scale. Library rules fetch preset names, fields and dates from the same
 * source. Conversions that may rewrite their value get a copy, so their snapping shows only in the
 * text.
 */
#include "plugin/param_display.h"

#include "params/info_preset.h"
#include "params/program_record.h"
#include "params/text_field.h"
#include "platform/system/number_text.h"
#include "plugin/param_catalogue.h"
#include "controls/parameter_indices.h"

#include <array>
#include <cmath>
#include <cstring>

namespace velto
{

namespace
{

// The full-scale amounts of the modulation destination menu. Intended: 48.1 (not 48) on the LFO rate
// entries, so that only the pitch entries show their amounts in semitones.
constexpr float kFullScale[kModulationDestinationEntries] = {
    0,     1, 1, 1,     1, 1, 1,     1, 1, 1, 48, 1,  1,  1, 1,  1,  1, 48, 48, 2, //
    48.1f, 1, 1, 48.1f, 1, 1, 48.1f, 1, 1, 1, 1,  24, 24, 1, 48, 48, 1, 12, 1,  1, //
    1,     1, 1, 1,     1, 1, 1,     1, 1, 1, 1,  1,  1,  1, 1,  1,  1, 1,  1,  1};

constexpr float kSemitoneScale = 48.0f; // a destination of this full scale shows semitones

// The display rule of a parameter index. kRules holds one per index, and ConvertParamToValue's
// switch handles every enumerator.
enum class Rule
{
    // The rule of every index that makeRules does not name. It writes nothing, so the text stays
    // empty.
    Empty,
    Tuning,
    Percent3, // 100 v, "%.3f"
    Level20,
    Level10,
    FilterFreq,
    VoiceFilterRes,
    VowelRes,
    Bipolar100, // 200 v - 100
    Percent2,   // 100 v, "%.2f"
    EnvDelay,
    Attack,
    Decay,
    Release,
    LfoDelay,
    LfoRate,
    RateShortcut,
    Speed,
    ArpRate,
    MaskRate,
    Glide,
    DelayTime,
    PhaserFreq,
    EqFreq,
    EqRes,
    EqGain,
    ModAmount,
    BendAmount,
    Pan,
    Range,
    OffOn,
    OffOnn,
    PrePost,
    PanStereo,
    TempoSync,
    ChorusType,
    Joystick,
    Quantisation,
    ChordSequence,
    VoicesOrder,
    GroupName,
    PresetName,
    PresetField,
    PresetModified,
    PresetCreated,
    PresetFile,
    CurrentText,
    Description,
    ReadOnly,
    Version,
};

using RuleTable = std::array<Rule, kLastParameterIndex + 1>;

// Gives each listed index the rule. If an index is set more than once, the later call wins.
constexpr void set(RuleTable& rules, std::initializer_list<int> indices, Rule rule)
{
    for (int i : indices)
        rules[static_cast<std::size_t>(i)] = rule;
}

constexpr void setRange(RuleTable& rules, int first, int last, Rule rule)
{
    for (int i = first; i <= last; ++i)
        rules[static_cast<std::size_t>(i)] = rule;
}

// Value-initialising the array makes Empty (the first enumerator) the rule of every index that no
// call below names.
constexpr RuleTable makeRules()
{
    RuleTable r{};
    set(r, {0, 4, 76}, Rule::Tuning);
    set(r, {1, 5}, Rule::Percent3);
    set(r, {2, 3, 6, 7}, Rule::Level20);
    set(r, {15, 19, 24, 29, 31, 32, 52, 75, 496}, Rule::Level10);
    set(r, {8, 13}, Rule::FilterFreq);
    set(r, {9}, Rule::VoiceFilterRes);
    set(r, {14}, Rule::VowelRes);
    set(r, {10, 11}, Rule::Bipolar100);
    set(r, {12, 34, 38, 53, 54, 55, 56, 58, 73, 74, 77, 78, 79, 80, 90, 91, 92, 94, 95, 96, 98},
        Rule::Percent2);
    // Inclusive ranges: 67 to 71 and 83 to 88 all show 100 v with two decimals.
    setRange(r, 67, 71, Rule::Percent2);
    setRange(r, 83, 88, Rule::Percent2);
    set(r, {16, 21, 26, 493}, Rule::EnvDelay);
    set(r, {17, 22, 27, 494, 23, 28, 495, 36, 40, 44, 105, 106, 107, 108}, Rule::Attack);
    set(r, {18}, Rule::Decay);
    set(r, {20, 25, 30, 497}, Rule::Release);
    set(r, {35, 39, 43}, Rule::LfoDelay);
    set(r, {33, 37, 41}, Rule::LfoRate);
    set(r, {460, 461, 462}, Rule::RateShortcut);
    set(r, {89, 93}, Rule::Speed);
    set(r, {72}, Rule::ArpRate);
    set(r, {109}, Rule::MaskRate);
    set(r, {57}, Rule::Glide);
    set(r, {81, 82}, Rule::DelayTime);
    set(r, {97}, Rule::PhaserFreq);
    set(r, {99, 102}, Rule::EqFreq);
    set(r, {100, 103}, Rule::EqRes);
    set(r, {101, 104}, Rule::EqGain);
    setRange(r, 45, 50, Rule::ModAmount);
    setRange(r, 61, 66, Rule::ModAmount);
    set(r, {59, 60}, Rule::BendAmount);
    set(r, {51}, Rule::Pan);
    set(r, {110, 117}, Rule::Range);
    set(r, {116, 123, 124, 127, 128, 130, 175, 176, 184, 185, 186, 500, 501, 506, 507}, Rule::OffOn);
    setRange(r, 111, 114, Rule::OffOn);
    setRange(r, 118, 121, Rule::OffOn);
    setRange(r, 133, 138, Rule::OffOn);
    setRange(r, 140, 173, Rule::OffOn);
    setRange(r, 178, 182, Rule::OffOn);
    setRange(r, 509, 520, Rule::OffOn);
    set(r, {115, 122, 502, 503, 504, 505}, Rule::OffOnn);
    set(r, {126}, Rule::PrePost);
    set(r, {139}, Rule::PanStereo);
    set(r, {174}, Rule::TempoSync);
    set(r, {177}, Rule::ChorusType);
    set(r, {183}, Rule::Joystick);
    set(r, {231}, Rule::Quantisation);
    set(r, {224}, Rule::ChordSequence);
    set(r, {498}, Rule::VoicesOrder);
    set(r, {366, 367}, Rule::GroupName);
    set(r, {402}, Rule::PresetName);
    set(r, {403, 404, 405, 406, 407, 409}, Rule::PresetField);
    set(r, {410}, Rule::PresetModified);
    set(r, {411}, Rule::PresetCreated);
    set(r, {412}, Rule::PresetFile);
    setRange(r, 375, 381, Rule::CurrentText);
    setRange(r, 451, 456, Rule::Description);
    set(r, {479}, Rule::ReadOnly);
    set(r, {427}, Rule::Version);
    return r;
}

// Built once at compile time, so a text request costs one array lookup.
constexpr RuleTable kRules = makeRules();

constexpr float kMixerSerialFrom = 4.0f; // mixer destinations from here on send no vowel resonance

// The sync switch that decides whether an envelope's delay is shown as a time or as a tempo
// division.
int32_t envelopeSyncOf(int32_t index) noexcept
{
    switch (index)
    {
    case 16:
        return 127;
    case 21:
        return 128;
    case 26:
        return 129;
    default:
        return 492; // envelope 4's delay, 493
    }
}

// The sync switch of each LFO rate: 33 maps to 146, 37 to 155, and any other index, such as 41,
// maps to 164.
int32_t lfoSyncOf(int32_t rateIndex) noexcept
{
    return rateIndex == 33 ? 146 : (rateIndex == 37 ? 155 : 164);
}

// The stored destination of a modulation or performance amount.
int32_t destinationOf(int32_t index) noexcept
{
    // Each level pairs with a destination two indices apart. For example, the level at
    // kModulationLevels.first + 1 reads kParamModulation1Destination + 2.
    if (kModulationLevels.contains(index))
        return kParamModulation1Destination + 2 * (index - kModulationLevels.first);
    switch (index)
    {
    case 59:
        return 192;
    case 60:
        return 191;
    default:
        return 193 + (index - 61); // 61 to 66: velocity 1 and 2, expression 1 and 2, wheel 1 and 2
    }
}

// The library's information field of each preset-text index.
int32_t presetFieldOf(int32_t index) noexcept
{
    switch (index)
    {
    case 403:
        return 0; // bank
    case 404:
        return 1; // author
    case 409:
        return 2; // project
    case 405:
        return 5; // style
    case 406:
        return 6; // type
    default:
        return 4; // 407 feeling
    }
}

// Indexed by index - 375, so 375 reads field 9 and 381 reads field 2.
constexpr int32_t kCurrentTextFields[] = {9, 0, 1, 5, 6, 4, 2}; // indices 375 to 381

// A null source is written as an empty string rather than passed on.
void put(TextOut text, const char* source) noexcept
{
    copyTextField(text.data(), text.size(), source ? source : "");
}

void number(TextOut text, const char* format, double x) noexcept
{
    platform::formatC(text.data(), text.size(), format, x);
}

// 0.5 itself already counts as on.
const char* offOn(float v, const char* off, const char* on) noexcept
{
    return v < 0.5f ? off : on;
}

// Splits 0..1 at 1/3 and 2/3. For example, v = 0.5 gives the second text.
const char* ofThirds(float v, const char* first, const char* second, const char* third) noexcept
{
    return v < 1.0f / 3.0f ? first : (v < 2.0f / 3.0f ? second : third);
}

// A keyboard-block text character by character, each followed by a space; letters from "a" on stand for
// 10 upward, up to lastLetter.
void spelledOut(TextOut text, const char* sequence, std::size_t fieldSize, char lastLetter) noexcept
{
    std::size_t used = 0;
    // The caller guarantees a non-empty span, and the text must read empty if the first token does
    // not fit.
    text[0] = '\0';
    // strnlen is bounded by the field size, so a full field without a terminator is still read
    // safely.
    const std::size_t length = strnlen(sequence, fieldSize);
    for (std::size_t i = 0; i < length; ++i)
    {
        const char c = sequence[i];
        char token[4];
        // With lastLetter 'g', 'g' becomes "16 ": three characters plus the terminator, which just
        // fits token[4].
        if (c >= 'a' && c <= lastLetter)
            platform::formatC(token, sizeof token, "%d ", 10 + (c - 'a'));
        else
        {
            token[0] = c;
            token[1] = ' ';
            token[2] = '\0';
        }
        const std::size_t n = std::strlen(token);
        // Keeps one byte for the terminator and stops at the first token that would not fit, so no
        // token is ever cut in half.
        if (used + n >= text.size())
            break;
        // Copying n + 1 bytes carries the terminator along, so the text is terminated after every
        // token.
        std::memcpy(text.data() + used, token, n + 1);
        used += n;
    }
}

void lfoRateText(int32_t rateIndex, float v, ParamTextSource& source, const ConversionState& state,
                 TextOut text)
{
    // With sync off, the rate is shown in Hz or BPM; with sync on, it is shown as the tempo
    // division of row trunc(36 v).
    if (source.storedValue(lfoSyncOf(rateIndex)) < 0.5f)
    {
        // ParamVersFreqLfo may rewrite its value to the nearest whole BPM. The copy keeps that
        // from reaching anything but the text.
        float copy = v;
        ParamVersFreqLfo(&copy, 0, text, state);
    }
    else
        ParamToDecompositionTempoDelay(text, v);
}

void clockRateText(int32_t syncIndex, float v, ParamTextSource& source, const ConversionState& state,
                   TextOut text)
{
    if (source.storedValue(syncIndex) < 0.5f)
    {
        float copy = v;
        ParamVersClkRate(&copy, 0, text, state);
    }
    else
        ParamToDecompositionTempoClk(text, v);
}

void amountText(int32_t index, float v, bool bend, ParamTextSource& source, TextOut text)
{
    // The destination is a stored menu entry; anything that is not one has no full scale.
    const float entry = source.storedValue(destinationOf(index));
    // A stored entry outside the menu, such as a negative or too large value, gets full scale 0
    // and so falls to the percent branches.
    const float scale = entry >= 0.0f && entry < static_cast<float>(kModulationDestinationEntries)
                            ? source.modulationFullScale(static_cast<int32_t>(entry))
                            : 0.0f;
    // Only an exact full scale of 48 shows semitones. For example, v = 0.75 reads "24.00 semi
    // tone"; a bend shows 100 v, and other amounts show 200 v - 100.
    if (scale == kSemitoneScale)
        number(text, "%.2f semi tone", 96.0 * v - 48.0);
    else if (bend)
        number(text, "%.2f", 100.0 * v);
    else
        number(text, "%.2f", 200.0 * v - 100.0);
}

void panText(float v, TextOut text)
{
    // Exact 0, 0.5 and 1 get fixed texts. Between them, v = 0.25 gives truncatedPercent(50) and so
    // "50%L". A NaN passes every test and leaves the text as the caller cleared it.
    if (v == 0.5f)
        put(text, "Center");
    else if (v == 0.0f)
        put(text, "L ");
    else if (v == 1.0f)
        put(text, "R ");
    else if (v < 0.5f)
        platform::formatC(text.data(), text.size(), "%d%%L", truncatedPercent(200.0 * (0.5 - v)));
    else if (v > 0.5f)
        platform::formatC(text.data(), text.size(), "%d%%R", truncatedPercent(200.0 * (v - 0.5)));
}

void delayTimeText(float v, ParamTextSource& source, TextOut text)
{
    // The tempo factor is read from 1 - v with no text requested, then formatted here. For
    // example, a factor of -4 reads "Tempo/4.0".
    if (source.storedValue(kParamDelaySync) > 0.5f)
    {
        const double f = ParamToDecompositionTempoDelay({}, 1.0f - v);
        if (f < 0.0)
            number(text, "Tempo/%.1f", -f);
        else if (f == 0.0)
            put(text, "Tempo");
        else
            number(text, "Tempo*%.1f", f);
    }
    else
        number(text, "%.2f", ParamVersTempsGlide(v));
}

// The five bands of an oscillator's range, as the ring around its knob reads them. They play an octave up, at
// the key, and one to three octaves down.
void rangeText(float v, TextOut text)
{
    put(text, v < 0.2f ? "16" : v < 0.4f ? "8" : v < 0.6f ? "4" : v < 0.8f ? "2" : "1");
}

// When the mask sequencer's manual start and stop take effect (not its start mode, which has no text).
void quantisationText(float v, TextOut text)
{
    // Only exact 0 and 1 get their own texts; every value between them reads "Next 1/2 Bar".
    put(text, v == 0.0f ? "Free" : (v == 1.0f ? "Next Bar" : "Next 1/2 Bar"));
}

void libraryText(Rule rule, int32_t index, ParamTextSource& source, TextOut text)
{
    // Two bytes beyond kInfoNameSize leave room for the modified star and a terminator.
    char name[kInfoNameSize + 2] = {};
    switch (rule)
    {
    case Rule::GroupName:
        source.libraryGroupName(name, index == 366 ? 7 : 8);
        break;
    case Rule::PresetName:
        source.libraryPresetName(name, kInfoNameSize);
        // The star is appended only within what is left of name, so a full name keeps its
        // terminator.
        if (source.programModified())
            std::strncat(name, "*", sizeof name - strnlen(name, sizeof name) - 1);
        break;
    case Rule::PresetField:
        source.libraryFieldName(name, presetFieldOf(index));
        break;
    case Rule::PresetModified:
        source.libraryModificationDate(name);
        break;
    case Rule::PresetCreated:
        source.libraryCreationDate(name);
        break;
    case Rule::PresetFile:
        source.libraryFileIdentifier(name);
        break;
    default:
        break;
    }
    // Forces termination whatever the library calls wrote, before the name is copied out.
    name[sizeof name - 1] = '\0';
    put(text, name);
}

} // namespace

float modulationMenuFullScale(int32_t entry) noexcept
{
    // An entry outside the menu has full scale 0.
    return entry >= 0 && entry < kModulationDestinationEntries ? kFullScale[entry] : 0.0f;
}

void ConvertParamToValue(int32_t index, float v, ParamTextSource& source, const ConversionState& state,
                         TextOut text)
{
    // With no room there is nothing to write, and text[0] below would be out of bounds.
    if (text.empty())
        return;
    // Cleared first, so an unknown index, the Empty rule, or a branch that writes nothing all
    // leave an empty text.
    text[0] = '\0';
    if (index < 0 || index > kLastParameterIndex)
        return;
    const Rule rule = kRules[static_cast<std::size_t>(index)];
    // Conversions that take a pointer get this copy, so any snapping they apply is discarded after
    // the text is made.
    float copy = v;
    switch (rule)
    {
    case Rule::Empty:
        break;
    case Rule::Tuning:
        // Tuning mode with no rounding, no low frequency and no write-back. For example, v = 0.75
        // is 24 × 0.75 - 12 = 6 semitones, shown as "6.000" unless snapping applies.
        ParamVersTuneOsc(0, &copy, text, 0, 0, 0, state);
        break;
    case Rule::Percent3:
        number(text, "%.3f", 100.0 * v);
        break;
    case Rule::Level20:
        ParamVersNiv20(v, text);
        break;
    case Rule::Level10:
        ParamVersNiv10(v, text);
        break;
    case Rule::FilterFreq:
        number(text, "%.2f", ParamVersFreqFiltreDynamique(v));
        break;
    case Rule::VoiceFilterRes:
        number(text, "%.2f", ParamVersResFiltreDynamique(v, 1.0f));
        break;
    case Rule::VowelRes:
        // Mixer destinations below kMixerSerialFrom show the 12 dB filter's resonance (selector
        // 0); from there on, the value is shown as 100 v.
        if (source.storedValue(kParamMixerDestination) < kMixerSerialFrom)
            number(text, "%.2f", ParamVersResFiltreDynamique(v, 0.0f));
        else
            number(text, "%.2f", 100.0 * v);
        break;
    case Rule::Bipolar100:
        number(text, "%.2f", 200.0 * v - 100.0);
        break;
    case Rule::Percent2:
        number(text, "%.2f", 100.0 * v);
        break;
    case Rule::EnvDelay:
        // With sync on, the tempo row comes from 1 - v, so raising the knob moves toward the
        // table's first rows.
        if (source.storedValue(envelopeSyncOf(index)) > 0.5f)
            ParamToDecompositionTempoDelay(text, 1.0f - v);
        else
            number(text, "%.2f", ParamVersTempsDelayLFO(v));
        break;
    case Rule::Attack:
        number(text, "%.2f", ParamVersTempsAttack(v));
        break;
    case Rule::Decay:
        number(text, "%.2f", ParamVersTempsDecay(v));
        break;
    case Rule::Release:
        number(text, "%.2f", ParamVersTempsRelease(v));
        break;
    case Rule::LfoDelay:
        number(text, "%.2f", ParamVersTempsDelayLFO(v));
        break;
    case Rule::LfoRate:
        lfoRateText(index, v, source, state, text);
        break;
    case Rule::RateShortcut:
        // lfoRateOfShortcut supplies the rate index whose sync switch decides how the shortcut's
        // value is shown.
        lfoRateText(lfoRateOfShortcut(index, source), v, source, state, text);
        break;
    case Rule::Speed:
        // Shown as an LFO rate, with no sync switch consulted.
        ParamVersFreqLfo(&copy, 0, text, state);
        break;
    case Rule::ArpRate:
        clockRateText(kParamArpeggiatorSync, v, source, state, text);
        break;
    case Rule::MaskRate:
        clockRateText(kParamMaskSync, v, source, state, text);
        break;
    case Rule::Glide:
        number(text, "%.2f", ParamVersTempsGlide(v));
        break;
    case Rule::DelayTime:
        delayTimeText(v, source, text);
        break;
    case Rule::PhaserFreq:
        number(text, "%.2f", ParamVersFreqPhaser(v));
        break;
    case Rule::EqFreq:
        // Index 102 reads the high-pass band's table; 99 reads the plain band's.
        number(text, "%.2f", ParamVersFreqFiltreStatique(v, index == 102 ? 1 : 0));
        break;
    case Rule::EqRes:
        number(text, "%.2f", ParamVersResFiltreStatique(v));
        break;
    case Rule::EqGain:
        number(text, "%.2f", ParamVersGainFiltreStatique(v));
        break;
    case Rule::ModAmount:
        amountText(index, v, false, source, text);
        break;
    case Rule::BendAmount:
        amountText(index, v, true, source, text);
        break;
    case Rule::Pan:
        panText(v, text);
        break;
    case Rule::Range:
        rangeText(v, text);
        break;
    case Rule::OffOn:
        put(text, offOn(v, "Off", "On"));
        break;
    case Rule::OffOnn:
        put(text, offOn(v, "Off", "Onn")); // Intended: these switches have always read "Onn"
        break;
    case Rule::PrePost:
        put(text, offOn(v, "Post", "Pre"));
        break;
    case Rule::PanStereo:
        put(text, offOn(v, "Pan", "Stereo"));
        break;
    case Rule::TempoSync:
        put(text, offOn(v, "Tempo Sync Off", "Tempo Sync On"));
        break;
    case Rule::ChorusType:
        put(text, ofThirds(v, "Chorus 1", "Chorus 2", "Chorus 3"));
        break;
    case Rule::Joystick:
        put(text, ofThirds(v, "Lower", "Both", "Upper"));
        break;
    case Rule::Quantisation:
        quantisationText(v, text);
        break;
    case Rule::ChordSequence:
        spelledOut(text, source.chordSequence(), kChordSequenceSize, 'c');
        break;
    case Rule::VoicesOrder:
        spelledOut(text, source.voicesOrder(), kVoicesOrderSize, 'g');
        break;
    case Rule::GroupName:
    case Rule::PresetName:
    case Rule::PresetField:
    case Rule::PresetModified:
    case Rule::PresetCreated:
    case Rule::PresetFile:
        libraryText(rule, index, source, text);
        break;
    case Rule::CurrentText:
        // index - 375 stays within kCurrentTextFields because only 375 to 381 have this rule.
        put(text, source.libraryCurrentText(kCurrentTextFields[index - 375]));
        break;
    case Rule::Description:
        put(text, source.descriptionLine(index - 450));
        break;
    case Rule::ReadOnly:
        put(text, "Layer read only");
        break;
    case Rule::Version: // the about panel's label
        put(text, VELTO_VERSION_TEXT);
        break;
    }
}

} // namespace velto
