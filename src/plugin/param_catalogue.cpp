/*
 * Maps each parameter index to its editor name, its host name and its unit text. Names live in a
 * constant table that is sorted by index, checked at compile time and searched by binary search;
 * indices the table lacks get an empty name or the host name "none". The LFO rate shortcuts have
 * no names of their own. Each shows the name of the LFO rate picked by its effect's source
 * selector in the first layer. Units come from a table built at compile time. Units that can
 * follow the tempo read a stored sync value from the ParamTextSource, and rate units pick Hz or
 * Bpm from the caller's flag. Both text functions write through copyTextField and leave an empty
 * buffer untouched.
 */
#include "plugin/param_catalogue.h"

#include "params/text_field.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace velto
{

namespace
{

// One row of the catalogue: a parameter index with its editor name and its host name. Rows exist
// only for indices with fixed names, so gaps such as 34, 38, 42 or 187 fall through to the
// defaults of the lookups below.
struct CatalogueEntry
{
    // The key of the binary search in findEntry. It must rise strictly from row to row, which the
    // static_assert below enforces.
    int32_t index;
    const char* longName;
    // Most host names here have eight characters, padded with spaces where shorter, but some have
    // seven, four or nine, so a caller cannot assume a fixed length.
    const char* hostName;
};

// Names are kept exactly as users know them from the editor and their hosts, trailing spaces included.
constexpr CatalogueEntry kCatalogue[] = {
    {0, "Vco1 Coarse Tune", "Vco1Tune"},
    {1, "Vco1 Pulse Width", "Vco1Widt"},
    {2, "Vco1 Level to VCF", "Vco1LevF"},
    {3, "Vco1 Level to EQ", "Vco1LevE"},
    {4, "Vco2 Coarse Tune", "Vco2Tune"},
    {5, "Vco2 Pulse Width", "Vco2Widt"},
    {6, "Vco2 Level To VCF", "Vco2LevF"},
    {7, "Vco2 Level To EQ", "Vco2LevE"},
    {8, "Filter Freq.", "FiltFreq"},
    {9, "Filter Res.", "FiltRes."},
    {10, "Filter Key Amount", "FiltKeyA"},
    {11, "Filter Adsr Amount", "FiltEnA"},
    {12, "Filter OverDrive Level", "OvFilter"},
    {13, "EQ Freq/Vowel", "EqFrqVow"},
    {14, "EQ Res/Art.", "EqResArt"},
    {15, "Filter Mix Level", "FilMiLev"},
    {16, "Adsr1 Delay", "DelAdsr1"},
    {17, "Adsr1 Attack", "Attack1 "},
    {18, "Adsr1 Decay", "Decay1  "},
    {19, "Adsr1 Sustain", "Sustain1"},
    {20, "Adsr1 Release", "Release1"},
    {21, "Adsr2 Delay", "DelAdsr2"},
    {22, "Adsr2 Attack", "Attack2 "},
    {23, "Adsr2 Decay", "Decay2  "},
    {24, "Adsr2 Sustain", "Sustain2"},
    {25, "Adsr2 Release", "Release2"},
    {26, "Adsr3 Delay", "DelAdsr3"},
    {27, "Adsr3 Attack", "Attack3 "},
    {28, "Adsr3 Decay", "Decay3  "},
    {29, "Adsr3 Sustain", "Sustain3"},
    {30, "Adsr3 Release", "Release3"},
    {31, "Noise Level To VCF", "LevNoiMF"},
    {32, "Noise Level To EQ", "LevNoiEQ"},
    {33, "LFO1 Rate", "LFO1Rate"},
    {35, "LFO1 Delay", "LFO1Dely"},
    {36, "LFO1 FadeIn", "LFO1Fade"},
    {37, "LFO2 Rate", "LFO2Rate"},
    {39, "LFO2 Delay", "LFO2Dely"},
    {40, "LFO2 FadeIn", "LFO2Fade"},
    {41, "LFO3 Rate", "LFO3Rate"},
    {43, "LFO3 Delay", "LFO3Dely"},
    {44, "LFO3 FadeIn", "LFO3Fade"},
    {45, "Modulation 1 Level", "Mod1Levl"},
    {46, "Modulation 2 Level", "Mod2Levl"},
    {47, "Modulation 3 Level", "Mod3Levl"},
    {48, "Modulation 4 Level", "Mod4Levl"},
    {49, "Modulation 5 Level", "Mod5Levl"},
    {50, "Modulation 6 Level", "Mod6Levl"},
    {51, "Balance", "Balance "},
    {52, "Layer Level", "LayerLev"},
    {53, "Stereo Spread", "SteSprd"},
    {54, "Modulation Spread", "ModSprd"},
    {55, "Tune Spread", "TunSprd"},
    {56, "Drift", "Drift   "},
    {57, "Rate Glide/Portamento", "RatePort"},
    {58, "Amount Glide", "Glide   "},
    {59, "Pitch Bend Amount +", "BendRng+"},
    {60, "Pitch Bend Amount -", "BendRng-"},
    {61, "Velocity Amount1", "VelAmnt1"},
    {62, "Velocity Amount2", "VelAmnt2"},
    {63, "Expression Amount1", "ExpAmnt1"},
    {64, "Expression Amount2", "ExpAmnt2"},
    {65, "Wheel Amount1", "WeeAmnt1"},
    {66, "Wheel Amount2", "WeeAmnt2"},
    {67, "Tremolo Amount", "TremAmnt"},
    {68, "AutoWha Amount", "AWhaAmnt"},
    {69, "Vibrato Amount", "VibrAmnt"},
    {70, "Pwm1 Amount", "Pwm1Amnt"},
    {71, "Pwm2 Amount", "Pwm2Amnt"},
    {72, "Arpeggiator Rate", "ArpRate "},
    {73, "Arpeggiator swing ", "ArpSwing"},
    {74, "Arpeggiator Gate Time", "ArpGate"},
    {75, "General Output Level", "Gen Lev "},
    {76, "Global Tuning", "GlobTune"},
    {77, "Vintage Effect", "Vintage "},
    {78, "Joystick Vertical", "JS Verti"},
    {79, "Joystick Horizontal -", "JS Hor -"},
    {80, "Joystick Horizontal +", "JS Hor +"},
    {81, "Delay Left Time ", "DelLeftT"},
    {82, "Delay Right Time ", "DelRighT"},
    {83, "Delay Left FeedBack Level ", "DelLeftF"},
    {84, "Delay Right FeedBackLevel ", "DelRighF"},
    {85, "Delay Damp Level ", "DelDamp "},
    {86, "Delay Left Cross FeedBack", "DelCrosL"},
    {87, "Delay Right Cross FeedBack", "DelCrosR"},
    {88, "Delay Dry/Wet Level ", "DelDryWe"},
    {89, "Chorus Speed ", "ChorSpee"},
    {90, "Chorus Amount Level ", "ChorAmou"},
    {91, "Chorus Dry/Wet Level ", "ChorDryW"},
    {92, "Chorus Stereo", "ChorSter"},
    {93, "Phaser Speed", "PhaserSp"},
    {94, "Phaser Amount", "PhaserAm"},
    {95, "Phaser Stereo Width", "PhaserSt"},
    {96, "Phaser Resonnance", "PhaserRe"},
    {97, "Phaser Sweep", "PhaserSw"},
    {98, "Phaser Dry/Wet", "PhaserDW"},
    {99, "EQ Filter1 Frequency", "EQF1 Frq"},
    {100, "EQ Filter1 Resonance", "EQF1 Res"},
    {101, "EQ Filter1 Gain", "EQF1 Gn "},
    {102, "EQ Filter2 Frequency", "EQF2 Frq"},
    {103, "EQ Filter2 Resonance", "EQF2 Res"},
    {104, "EQ Filter2 Gain", "EQF2 Gn "},
    {105, "LeMasque Attack1", "MsqAtt1 "},
    {106, "LeMasque Release1", "MsqRel1 "},
    {107, "LeMasque Attack2", "MsqAtt2 "},
    {108, "LeMasque Release2", "MsqRel2 "},
    {109, "LeMasque Rate", "MsqRate "},
    {110, "Vco1 Range", "Vco1Rang"},
    {111, "Vco1 Saw", "Vco1 Saw"},
    {112, "Vco1 Square", "Vco1 Sqr"},
    {113, "Vco1 Pulse", "Vco1Puls"},
    {114, "Vco1 Triangle", "Vco1Tria"},
    {115, "Vco1 Keyb Tracking", "O1KeybOn"},
    {116, "Ring Modulation from Vco2", "none"},
    {117, "Vco2 Range", "Vco2Rang"},
    {118, "Vco2 Saw", "Vco2 Saw"},
    {119, "Vco2 Square", "Vco2 Sqr"},
    {120, "Vco2 Pulse", "Vco2Puls"},
    {121, "Vco2 Triangle", "Vco2Tria"},
    {122, "Vco2 Keyb Tracking", "O2KeybOn"},
    {123, "Ring Modulation from Vco1", "none"},
    {124, "Synchro Vco2", "SyncVco2"},
    {125, "Filter Type", "FltType "},
    {126, "Pre/Post FilterDrive", "PreFltDr"},
    {127, "Adsr1 Midi Sync", "MSyAdsr1"},
    {128, "Adsr2 Midi Sync", "MSyAdsr2"},
    {129, "Adsr3 Midi Sync", "MSyAdsr3"},
    {130, "Adsr2 To Filter2", "Adsr2ToF2"},
    {131, "Adsr2 Loop", "Adsr2Loop"},
    {132, "Adsr3 Loop", "Adsr3Loop"},
    {133, "Pink noise To VCF", "PinkNoi1"},
    {134, "Pink noise To EQ", "PinkNoi2"},
    {135, "Vco1 Glide On/Off", "O1 Glide"},
    {136, "Vco2 Glide On/Off", "O2 Glide"},
    {137, "Glide On/Off", "GlideOn "},
    {138, "Portamento On/Off", "PortamOn"},
    {139, "Panoramic/Stereo", "Pan/Ster"},
    {140, "LFO1 Sine", "LFO1sine"},
    {141, "LFO1 Triangle", "LFO1tria"},
    {142, "LFO1 Square", "LFO1squa"},
    {143, "LFO1 Rampe", "LFO1ramp"},
    {144, "LFO1 Saw", "LFO1saw "},
    {145, "LFO1 S&H", "LFO1nois"},
    {146, "LFO1 MIDI sync", "LFO1sync"},
    {147, "LFO1 Reset", "LFO1rst "},
    {148, "LFO1 Mono", "LFO1Mono"},
    {149, "LFO2 Sine", "LFO2sine"},
    {150, "LFO2 Triangle", "LFO2tria"},
    {151, "LFO2 Square", "LFO2squa"},
    {152, "LFO2 Rampe", "LFO2ramp"},
    {153, "LFO2 Saw", "LFO2saw "},
    {154, "LFO2 S&H", "LFO2nois"},
    {155, "LFO2 MIDI sync", "LFO2sync"},
    {156, "LFO2 Reset", "LFO2rst "},
    {157, "LFO2 Mono", "LFO2Mono"},
    {158, "LFO3 Sine", "LFO3sine"},
    {159, "LFO3 Triangle", "LFO3tria"},
    {160, "LFO3 Square", "LFO3squa"},
    {161, "LFO3 Rampe", "LFO3ramp"},
    {162, "LFO3 Saw", "LFO3saw "},
    {163, "LFO3 S&H", "LFO3nois"},
    {164, "LFO3 MIDI sync", "LFO3sync"},
    {165, "LFO3 Reset", "LFO3rst "},
    {166, "LFO3 Mono", "LFO3Mono"},
    {167, "Arpeggiator On/Off", "ArpOnOff"},
    {168, "Arpeggiator Up", "Arp   Up"},
    {169, "Arpeggiator Down", "Arp Down"},
    {170, "Arpeggiator Octave", "ArpOctav"},
    {171, "Arpeggiator Polyphonic", "ArpPoly "},
    {172, "Arpeggiator Midi Sync", "ArpMidSy"},
    {173, "KeybBoard Hold", "KeybHold"},
    {174, "Delay Tempo Syncro ", "DelTempo"},
    {175, "Delay On/Off ", "DelayOn "},
    {176, "Chorus On/Off", "ChorusOn"},
    {177, "Chorus Type", "ChorType"},
    {178, "Chorus Algorithm", "ChorAlgo"},
    {179, "Phaser On/Off", "PhaserOn"},
    {180, "EQ On/Off", "EQOn/Off"},
    {181, "EQ Filter1 On/Off", "EQF1 On "},
    {182, "EQ Filter2 On/Off", "EQF2 On "},
    {183, "Select Joystick", "SelJoyst"},
    {184, "Wheel To Joystick Left", "WheelJLe"},
    {185, "Wheel To Joystick Right", "WheelJRi"},
    {186, "General On/Off", "OnGenOn "},
    {188, "Manual Start", "ManStart"},
    {189, "Manual Stop", "ManStop "},
    {492, "Adsr4 Midi Sync", "MSyAdsr4"},
    {493, "Adsr4 Delay", "DelAdsr4"},
    {494, "Adsr4 Attack", "Attack4 "},
    {495, "Adsr4 Decay", "Decay4  "},
    {496, "Adsr4 Sustain", "Sustain4"},
    {497, "Adsr4 Release", "Release4"},
    {500, "Filter Glide On/Off", "FTLGlide"},
    {501, "Glissendo On/Off", "GlisseOn"},
    {502, "Vco1 Triangle PWM", "O1TriPWM"},
    {503, "Vco2 Triangle PWM", "O2TriPWM"},
    {504, "Vco1 Saw PWM", "O11SaPWM"},
    {505, "Vco2 Saw PWM", "O21SaPWM"},
    {506, "Vco2 To Vco1 PWM", "O2toO1PW"},
    {507, "Vco1 To Vco2 PWM", "O1toO2PW"},
    {509, "LFO1 To Osc1 Freq", "LFO1 O1F"},
    {510, "LFO1 To Osc2 Freq", "LFO1 O2F"},
    {511, "LFO1 To Osc1 PWM", "LFO1 O1W"},
    {512, "LFO1 To Osc2 PWM", "LFO1 O2W"},
    {513, "LFO1 To Filter Freq", "LFO1 Flt"},
    {514, "LFO1 To VCA", "LFO1 VCA"},
    {515, "LFO2 To Osc1 Freq", "LFO2 O1F"},
    {516, "LFO2 To Osc2 Freq", "LFO2 O2F"},
    {517, "LFO2 To Osc1 PWM", "LFO2 O1W"},
    {518, "LFO2 To Osc2 PWM", "LFO2 O2W"},
    {519, "LFO2 To Filter Freq", "LFO2 Flt"},
    {520, "LFO2 To VCA", "LFO2 VCA"},
};

// Runs at compile time, so an edit that puts a row out of order or repeats an index fails the
// build instead of making findEntry miss entries. Because the comparison uses '>=', duplicates are
// rejected as well as descending pairs.
constexpr bool sortedByIndex()
{
    for (std::size_t i = 1; i < std::size(kCatalogue); ++i)
        if (kCatalogue[i - 1].index >= kCatalogue[i].index)
            return false;
    return true;
}
static_assert(sortedByIndex());

// Binary search over the sorted table, returning null when the index has no row. Example: for 34,
// lower_bound stops at the row of 35, whose index differs, so the result is null.
const CatalogueEntry* findEntry(int32_t index) noexcept
{
    const auto* end = std::end(kCatalogue);
    const auto* it = std::lower_bound(std::begin(kCatalogue), end, index,
                                      [](const CatalogueEntry& e, int32_t i) { return e.index < i; });
    // lower_bound returns end for any index above the last row (520), so the end test must come
    // before the dereference.
    return it != end && it->index == index ? it : nullptr;
}

// Indices whose text source is one LFO of three, chosen by a selector value.
constexpr float kFirstThird = 1.0f / 3.0f;
// kFirstThird and kSecondThird split the selector range 0..1 into three equal parts, one per LFO.
constexpr float kSecondThird = 2.0f / 3.0f;

// The rate indices of the three LFOs, in the order in which the selector thirds pick them.
constexpr int32_t kLfoRates[3] = {kParamLfo1Rate, kParamLfo2Rate, kParamLfo3Rate};

// The upper bound of the unit table. Every index written in makeUnits must be at most this value,
// and ParamToUnit treats larger indices as having no unit.
constexpr int32_t kLastUnitIndex = kEnvelope4.last;

// How ParamToUnit spells the unit of an index. The last four values depend on runtime state, not
// only on the index.
enum class Unit
{
    None,
    Semitone,
    Hz,
    Ms,
    Percent,
    DelayTime, // "ms" unless the delay follows the tempo
    ArpRate,   // Hz or Bpm unless the arpeggiator follows the tempo
    MaskRate,  // Hz or Bpm unless the mask sequencer follows the tempo
    Rate,      // Hz or Bpm
};

// Built at compile time. Value-initialisation sets every slot to Unit::None, the first enumerator,
// and then only the listed indices get a unit, so an index that is not listed prints no unit.
constexpr std::array<Unit, kLastUnitIndex + 1> makeUnits()
{
    std::array<Unit, kLastUnitIndex + 1> units{};
    for (int32_t i : {0, 4, 76})
        units[i] = Unit::Semitone;
    for (int32_t i : {8, 13})
        units[i] = Unit::Hz;
    for (int32_t i :
         {16, 17, 18, 20, 21, 22, 23, 25, 26, 27, 28, 30, 57, 105, 106, 107, 108, 493, 494, 495, 497})
        units[i] = Unit::Ms;
    for (int32_t i : {19, 24, 45, 46, 47, 48, 49, 50, 53, 54, 55, 77, 83, 84, 85, 86, 87, 88, 90, 91, 92})
        units[i] = Unit::Percent;
    // Named constants are used here and plain numbers above. A later assignment overwrites an
    // earlier one for the same index, so the order of these blocks matters if the lists ever
    // overlap.
    units[kParamDelayLeftTime] = units[kParamDelayRightTime] = Unit::DelayTime;
    units[kParamArpeggiatorRate] = Unit::ArpRate;
    units[kParamMaskRate] = Unit::MaskRate;
    units[kParamChorusSpeed] = Unit::Rate;
    return units;
}
constexpr std::array<Unit, kLastUnitIndex + 1> kUnits = makeUnits();

// Picks the rate spelling from the host's display flag: any non-zero value means Bpm and zero
// means Hz.
const char* rateUnit(int freqEnBpm) noexcept
{
    return freqEnBpm != 0 ? "Bpm" : "Hz";
}

} // namespace

// Never returns null. An index without a row yields an empty string, so callers can copy the
// result directly.
const char* catalogueLongName(int32_t index) noexcept
{
    const CatalogueEntry* entry = findEntry(index);
    return entry ? entry->longName : "";
}

const char* catalogueHostName(int32_t index) noexcept
{
    const CatalogueEntry* entry = findEntry(index);
    // A missing row gives "none", which is the same text that rows 116 and 123 hold.
    return entry ? entry->hostName : "none";
}

int32_t lfoRateOfShortcut(int32_t index, ParamTextSource& source)
{
    // Any index that is neither the tremolo rate nor the vibrato rate is treated as the auto-wah
    // rate, so callers must pass only the shortcut indices.
    const int32_t selectorIndex = index == kParamTremoloRate   ? kParamTremoloSource
                                  : index == kParamVibratoRate ? kParamVibratoSource
                                                               : kParamAutoWahSource;
    // Only the first layer's selector is read. The selectors of other layers do not change the
    // name.
    const float selector = source.firstLayerValue(selectorIndex);
    // Example: selector 0.2 gives the LFO1 rate, 0.5 the LFO2 rate and 0.9 the LFO3 rate. A
    // selector of exactly 1/3 already falls in the second third.
    return selector < kFirstThird ? kLfoRates[0] : (selector < kSecondThird ? kLfoRates[1] : kLfoRates[2]);
}

void ParamName(int32_t index, ParamTextSource& source, TextOut text)
{
    // An empty buffer gets nothing, not even a terminator.
    if (text.empty())
        return;
    // Indices from kParamTremoloRate through kParamVibratoRate have no catalogue row of their own.
    // They take the long name of the LFO rate that their selector currently picks; with the
    // selector at 0.5 the name is that of index 37.
    if (index >= kParamTremoloRate && index <= kParamVibratoRate)
        copyTextField(text.data(), text.size(), catalogueLongName(lfoRateOfShortcut(index, source)));
    else
        copyTextField(text.data(), text.size(), catalogueLongName(index));
}

// freqEnBpm is the host's Hz/Bpm display flag, which only the rate units consult.
void ParamToUnit(int32_t index, ParamTextSource& source, int freqEnBpm, TextOut text)
{
    if (text.empty())
        return;
    // The unit stays empty for indices outside the unit table and for Unit::None.
    const char* unit = "";
    // The bounds check keeps negative and oversized indices from indexing kUnits.
    if (index >= 0 && index <= kLastUnitIndex)
    {
        switch (kUnits[static_cast<std::size_t>(index)])
        {
        case Unit::None:
            break;
        case Unit::Semitone:
            unit = "semi-tone";
            break;
        case Unit::Hz:
            unit = "Hz";
            break;
        case Unit::Ms:
            unit = "ms";
            break;
        case Unit::Percent:
            unit = "%";
            break;
        case Unit::DelayTime:
            // When the delay follows the tempo, its time reads as a note fraction and gets no
            // unit. A sync value above one half counts as following the tempo.
            unit = source.storedValue(kParamDelaySync) > 0.5f ? "" : "ms";
            break;
        case Unit::ArpRate:
            // Arpeggiator and mask rates show Hz or Bpm only while their sync value is below one
            // half, and nothing once synced. Example: sync 0 with freqEnBpm 1 gives "Bpm".
            unit = source.storedValue(kParamArpeggiatorSync) < 0.5f ? rateUnit(freqEnBpm) : "";
            break;
        case Unit::MaskRate:
            unit = source.storedValue(kParamMaskSync) < 0.5f ? rateUnit(freqEnBpm) : "";
            break;
        case Unit::Rate:
            // The chorus speed consults no sync value and always shows Hz or Bpm.
            unit = rateUnit(freqEnBpm);
            break;
        }
    }
    // Every path reaches this copy, so the buffer is overwritten even when the unit is empty.
    copyTextField(text.data(), text.size(), unit);
}

} // namespace velto
