// velto-factory-values — turns the factory recipes' musical quantities into stored parameter values through
// the plug-in's own conversions, and reads each one back through the plug-in's display text, so that a
// recipe cannot say one thing and play another.
//
// Reads a program at a time from standard input:
//     set KEY VALUE              a stored value of the program (the texts of some values depend on it)
//     convert KEY UNIT QUANTITY  a value given in a unit
//     end                        converts, checks and prints one line "STORED<TAB>TEXT" a convert line
// Units: semitones (tuning, pitch modulation amounts), octave (oscillator range: 0 plays at the key),
// ms, Hz (of a voice LFO: the rate it cycles at), dB, note (a note value such as 1/16, 1/8T or 3/16 for
// synchronised rates and times). Exits with 1, naming the line, when a quantity cannot be stored or its
// text disagrees.
#include "params/param_keys.h"
#include "plugin/param_conversions.h"
#include "plugin/param_display.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace
{

constexpr int kTextSize = 256;

// Parameter indices of the values the recipes give in units.
constexpr int kTunings[] = {0, 4};
constexpr int kRanges[] = {110, 117};
constexpr int kAttackTimes[] = {17, 22, 27, 494, 23, 28, 495, 36, 40, 44, 105, 106, 107, 108};
constexpr int kDecayTimes[] = {18};
constexpr int kReleaseTimes[] = {20, 25, 30, 497};
constexpr int kDelayTimes[] = {16, 21, 26, 493, 35, 39, 43};
constexpr int kDelayLineTimes[] = {81, 82};
constexpr int kGlideTimes[] = {57, 81, 82}; // the delay line's times on the glide table when not synchronised
constexpr int kCutoffs[] = {8, 13};
constexpr int kVoiceLfoRates[] = {33, 37, 41};
constexpr int kEffectRates[] = {89, 93};
constexpr int kClockRates[] = {72, 109};
constexpr int kEqLowFrequency = 99, kEqHighFrequency = 102;
constexpr int kEqGains[] = {101, 104};
constexpr int kModulationAmounts[] = {45, 46, 47, 48, 49, 50};
// The synchronising switch of each synchronisable rate or time.
const std::map<int, int> kSyncSwitches = {{33, 146},  {37, 155}, {41, 164}, {72, 172},
                                          {109, 232}, {81, 174}, {82, 174}};

constexpr double kSemitonesPerRange = 24.0;  // the tuning spans -12 to +12 semitones
constexpr double kRangeTextAtKey = 8.0;      // the range that plays at the key reads 8, an octave up 16
constexpr double kPitchFullScale = 48.0;     // a modulation amount of 1 moves a pitch 48 semitones
constexpr double kFreeLfoKnobPerCycle = 2.0; // a free voice LFO's knob shows twice the rate it cycles at

template <std::size_t N> bool among(const int (&list)[N], int index)
{
    for (int i : list)
        if (i == index)
            return true;
    return false;
}

/// The stored values of one program, for the display texts that read other values.
class RecipeValues : public ParamTextSource
{
public:
    std::map<int, float> values;

    float storedValue(int32_t index) override
    {
        const auto v = values.find(index);
        return v == values.end() ? 0.0f : v->second;
    }
    float firstLayerValue(int32_t index) override { return storedValue(index); }
    const char* chordSequence() override { return ""; }
    const char* voicesOrder() override { return ""; }
    bool programModified() override { return false; }
    float modulationFullScale(int32_t entry) override { return modulationMenuFullScale(entry); }
    const char* descriptionLine(int32_t) override { return ""; }
    void libraryGroupName(char* text, int32_t) override { text[0] = 0; }
    void libraryPresetName(char* text, std::size_t) override { text[0] = 0; }
    void libraryFieldName(char* text, int32_t) override { text[0] = 0; }
    const char* libraryCurrentText(int32_t) override { return nullptr; }
    void libraryModificationDate(char* text) override { text[0] = 0; }
    void libraryCreationDate(char* text) override { text[0] = 0; }
    void libraryFileIdentifier(char* text) override { text[0] = 0; }
};

struct Request
{
    std::string key;
    int index = -1;
    std::string unit;
    std::string quantity;
};

// A note value as a multiple of the beat: "1/16" a quarter of it, "1/8T" a third, "3/16" three quarters.
std::optional<double> beatsOf(const std::string& note)
{
    std::string text = note;
    double factor = 1.0;
    if (!text.empty() && (text.back() == 'T' || text.back() == 'D'))
    {
        factor = text.back() == 'T' ? 2.0 / 3.0 : 1.5;
        text.pop_back();
    }
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const double count = std::atof(text.substr(0, slash).c_str());
    const double division = std::atof(text.substr(slash + 1).c_str());
    if (count <= 0.0 || division <= 0.0)
        return std::nullopt;
    return 4.0 * count / division * factor;
}

// The row of a tempo table whose factor is the one given.
std::optional<int> rowOf(const double* factors, int rows, double factor)
{
    for (int r = 0; r < rows; ++r)
        if (std::fabs(factors[r] - factor) < 1e-9)
            return r;
    return std::nullopt;
}

// The tempo factor of a step of beats: the beat times the factor for positive ones, divided by |factor|
// for negative ones (a rate: the tempo the other way round).
double factorOfRate(double beatsPerStep)
{
    return beatsPerStep <= 1.0 ? 1.0 / beatsPerStep : -beatsPerStep;
}

std::string displayText(int index, float v, RecipeValues& source)
{
    char text[kTextSize] = {};
    ConvertParamToValue(index, v, source, ConversionState{}, TextOut(text, sizeof text));
    return text;
}

bool near(double shown, double wanted, double tolerance)
{
    return std::fabs(shown - wanted) <= tolerance;
}

/// The stored value of a request and whether the display text of that value says the same; a reason when not.
std::optional<float> convert(const Request& r, RecipeValues& source, std::string& text, std::string& why)
{
    const double q = std::atof(r.quantity.c_str());
    const bool synced =
        kSyncSwitches.count(r.index) != 0 && source.storedValue(kSyncSwitches.at(r.index)) > 0.5f;
    std::optional<float> v;
    // The number the text must show, and how closely (texts round to two or three decimals).
    double shown = q, tolerance = 0.0051;
    if (r.unit == "semitones" && among(kTunings, r.index))
    {
        v = static_cast<float>((q + kSemitonesPerRange / 2) / kSemitonesPerRange);
        tolerance = 0.00051;
    }
    else if (r.unit == "semitones" && among(kModulationAmounts, r.index))
        v = static_cast<float>((q + kPitchFullScale) / (2 * kPitchFullScale));
    else if (r.unit == "octave" && among(kRanges, r.index) && q == std::round(q) && q >= -3 && q <= 1)
    {
        // Five bands of a fifth each, from an octave up to three down; the middle of the band.
        v = static_cast<float>(0.1 + 0.2 * (1.0 - q));
        shown = kRangeTextAtKey * std::exp2(q);
    }
    else if (r.unit == "ms" && among(kAttackTimes, r.index))
        v = TempsAttackVersParam(static_cast<float>(q));
    else if (r.unit == "ms" && among(kDecayTimes, r.index))
        v = TempsDecayVersParam(static_cast<float>(q));
    else if (r.unit == "ms" && among(kReleaseTimes, r.index))
        v = TempsReleaseVersParam(static_cast<float>(q));
    else if (r.unit == "ms" && among(kDelayTimes, r.index))
        v = TempsDelayLFOVersParam(static_cast<float>(q));
    else if (r.unit == "ms" && among(kGlideTimes, r.index) && !synced)
        v = TempsGlideVersParam(static_cast<float>(q));
    else if (r.unit == "Hz" && among(kCutoffs, r.index))
        v = FreqFiltreDynamiqueVersParam(static_cast<float>(q));
    else if (r.unit == "Hz" && among(kVoiceLfoRates, r.index) && !synced)
    {
        // A voice LFO running free cycles at half the rate its knob shows; the recipes give the rate it
        // plays.
        shown = kFreeLfoKnobPerCycle * q;
        v = FreqLfoVersParam(static_cast<float>(shown));
    }
    else if (r.unit == "Hz" && among(kEffectRates, r.index))
        v = FreqLfoVersParam(static_cast<float>(q));
    else if (r.unit == "Hz" && r.index == kEqLowFrequency)
        v = FreqFiltreStatiqueVersParam(static_cast<float>(q));
    else if (r.unit == "Hz" && r.index == kEqHighFrequency)
        v = TableVersParam(static_cast<float>(q), sTableFreqFiltreStatiqueHPF,
                           std::size(sTableFreqFiltreStatiqueHPF));
    else if (r.unit == "dB" && among(kEqGains, r.index))
        v = GainFiltreStatiqueVersParam(static_cast<float>(q));
    else if (r.unit == "note" && synced)
    {
        const std::optional<double> beats = beatsOf(r.quantity);
        if (!beats)
        {
            why = "not a note value";
            return std::nullopt;
        }
        char expected[kTextSize] = {};
        if (among(kClockRates, r.index))
        {
            // A clock steps once per note value: the tempo times 1 / beats.
            const std::optional<int> row = rowOf(sTableDecompTempoClk, kTempoClkRows, factorOfRate(*beats));
            if (row)
            {
                v = static_cast<float>((*row + 0.5) / (kTempoClkRows - 1));
                std::snprintf(expected, sizeof expected, "Tempo%s", sTableDecompTempoAffClk[*row]);
            }
        }
        else if (among(kDelayLineTimes, r.index))
        {
            // A delay time of beats: its factor divides the beat, read from one minus the value.
            const std::optional<int> row =
                rowOf(sTableDecompTempoDelay, kTempoDelayRows, factorOfRate(*beats));
            if (row)
            {
                v = static_cast<float>(1.0 - (*row + 0.5) / (kTempoDelayRows - 1));
                const double f = sTableDecompTempoDelay[*row];
                std::snprintf(expected, sizeof expected, f < 0 ? "Tempo/%.1f" : "Tempo*%.1f", std::fabs(f));
            }
        }
        else
        {
            // An LFO cycles once per note value.
            const std::optional<int> row =
                rowOf(sTableDecompTempoDelay, kTempoDelayRows, factorOfRate(*beats));
            if (row)
            {
                v = static_cast<float>((*row + 0.5) / (kTempoDelayRows - 1));
                std::snprintf(expected, sizeof expected, "Tempo%s", sTableDecompTempoAffDelay[*row]);
            }
        }
        if (!v)
        {
            why = "no tempo step plays " + r.quantity;
            return std::nullopt;
        }
        text = displayText(r.index, *v, source);
        if (text != expected)
        {
            why = "shows \"" + text + "\", wants \"" + expected + "\"";
            return std::nullopt;
        }
        return v;
    }
    if (!v)
    {
        why = "no conversion of " + r.unit + (synced ? " while synchronised" : "");
        return std::nullopt;
    }
    if (*v < 0.0f || *v > 1.0f)
    {
        why = "outside the value's range";
        return std::nullopt;
    }
    text = displayText(r.index, *v, source);
    const double number = std::atof(text.c_str());
    if (text.empty() || !near(number, shown, std::max(tolerance, std::fabs(shown) * 1e-4)))
    {
        why = "shows \"" + text + "\", wants " + std::to_string(shown);
        return std::nullopt;
    }
    return v;
}

} // namespace
} // namespace velto

int main()
{
    using namespace velto;
    RecipeValues source;
    std::vector<velto::Request> requests;
    std::string line;
    int faults = 0;
    while (std::getline(std::cin, line))
    {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "set" || word == "convert")
        {
            Request r;
            in >> r.key;
            const ParamKey* key = findParamKey(r.key.c_str());
            if (!key || key->index < 0)
            {
                std::fprintf(stderr, "velto-factory-values: no parameter has the key %s\n", r.key.c_str());
                return 1;
            }
            r.index = key->index;
            if (word == "set")
            {
                float value = 0.0f;
                in >> value;
                source.values[r.index] = value;
                continue;
            }
            in >> r.unit >> r.quantity;
            requests.push_back(r);
        }
        else if (word == "end")
        {
            for (const Request& r : requests)
            {
                std::string text, why;
                const std::optional<float> v = convert(r, source, text, why);
                if (!v)
                {
                    std::fprintf(stderr, "velto-factory-values: %s %s %s: %s\n", r.key.c_str(),
                                 r.quantity.c_str(), r.unit.c_str(), why.c_str());
                    ++faults;
                    std::printf("nan\t\n");
                    continue;
                }
                std::printf("%.9g\t%s\n", static_cast<double>(*v), text.c_str());
            }
            std::fflush(stdout);
            requests.clear();
            source.values.clear();
        }
        else if (!word.empty())
        {
            std::fprintf(stderr, "velto-factory-values: cannot read \"%s\"\n", line.c_str());
            return 1;
        }
    }
    return faults == 0 ? 0 : 1;
}
