// Factory check — renders, measures and judges the factory programs of a built bundle.
#include "factory-bank/factory_check.h"

#include "factory-bank/factory_phrases.h"

#include "platform/vst2/abi.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

namespace velto::factory
{
namespace
{

// Everything is played in one render, one piece after the other: the held chord first (levelled over its
// last two seconds; the first notes after a program loads start out of tune and glide in, which the chord
// keeps from the single notes), its release ringing out before single notes from the highest key down (so
// that what rings of one lies above the next), then the phrase from the start of a bar.
constexpr double kChordSeconds = 4.0;
constexpr double kLevelFrom = 2.0;
constexpr double kNotesAt = 6.0;
constexpr uint8_t kNoteKeys[] = {48, 60, 72};
constexpr double kNoteSeconds = 1.5; // a few steps of an arpeggio or a sparse sequence
constexpr double kNoteSpacing = 1.75;
constexpr double kPhraseAt = 12.0;
constexpr double kTailWindow = 0.25;
constexpr double kPhraseTailSeconds = 0.5;
constexpr double kStabTailSeconds = 0.5;
// Struck chords peak where the oscillators' random start phases line up, which differs from one play to the
// next by 2 dB and more; the stabs are played a few times at each rate, each in a fresh instance meeting the
// phases the process's random state has come to, and the highest peak counts.
constexpr int kStabPlays = 3;
// Single notes: heard once a slow attack has come up; a note that dies away is heard near its start.
constexpr double kSteadyFrom = 0.3;
constexpr double kStrikeFrom = 0.02, kStrikeTo = 0.5;
constexpr double kLowestFundamentalHz = 25.0;
// Rhythm: from the first step on, steps from 60 ms (under a 1/32 at 120 BPM) to 1.1 s (over a half).
constexpr double kRhythmFrom = 0.5;
constexpr double kShortestStep = 0.06, kLongestStep = 1.1;

// Promises.
constexpr double kMaxPeakDb = -1.0;
constexpr double kLevelBandDb = 3.0;
constexpr double kPitchCents = 10.0;
constexpr double kMaxImbalanceDb = 3.0;
constexpr double kStepTolerance = 0.06; // of the step
constexpr double kMinDipDb = 24.0;
constexpr double kMaxDc = 1e-3;
constexpr double kTailFallDb = 30.0; // below the program's level, two seconds after the release

// Where the single note of a key starts, seconds.
double noteAt(std::size_t k)
{
    return kNotesAt + kNoteSpacing * static_cast<double>(std::size(kNoteKeys) - 1 - k);
}

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The value of "!KEY#value#" in an information file.
std::string field(const std::string& info, const std::string& key)
{
    const std::string start = "!" + key + "#";
    const auto at = info.find(start);
    if (at == std::string::npos)
        return {};
    const auto from = at + start.size();
    return info.substr(from, info.find('#', from) - from);
}

// Whether a program body routes one of the mask sequencer's two levels (matrix sources 17 and 18) in any
// slot of any layer: a "!SOURCEn_MODULATION#layer#value#" entry with one of them as its value.
bool routesMaskLevel(const std::string& body)
{
    constexpr double kMaskLevelSources[] = {17.0, 18.0};
    const std::string slot = "_MODULATION#";
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line))
    {
        const auto key = line.find(slot);
        if (line.rfind("!SOURCE", 0) != 0 || key == std::string::npos)
            continue;
        const auto value = line.find('#', key + slot.size());
        if (value == std::string::npos)
            continue;
        const double source = std::strtod(line.c_str() + value + 1, nullptr);
        if (std::find(std::begin(kMaskLevelSources), std::end(kMaskLevelSources), source) !=
            std::end(kMaskLevelSources))
            return true;
    }
    return false;
}

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    return cells;
}

void appendAt(std::vector<Note>& notes, const std::vector<Note>& piece, double seconds)
{
    for (Note n : piece)
    {
        n.beat += seconds / kSecondsPerBeat;
        notes.push_back(n);
    }
}

// The phrases one after the other.
std::vector<Note> timeline(const std::vector<Note>& line)
{
    std::vector<Note> notes = heldChord(kChordSeconds);
    for (std::size_t k = 0; k < std::size(kNoteKeys); ++k)
        appendAt(notes, singleNote(kNoteKeys[k], kNoteSeconds), noteAt(k));
    appendAt(notes, line, kPhraseAt);
    return notes;
}

bool allFinite(const Stereo& s)
{
    const auto finite = [](float x) { return std::isfinite(x); };
    return std::all_of(s.left.begin(), s.left.end(), finite) &&
           std::all_of(s.right.begin(), s.right.end(), finite);
}

std::string figure(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::vector<Expectation> readExpectations(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read " + path;
        return {};
    }
    std::vector<Expectation> rows;
    std::string line;
    while (std::getline(file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> c = splitTabs(line);
        if (c.size() != 10)
        {
            error = "a row of " + path + " without its ten cells: " + line;
            return {};
        }
        Expectation e;
        try
        {
            e.number = std::stoi(c[0]);
            e.pitched = c[3] != "-";
            e.octave = e.pitched ? std::stoi(c[3]) : 0;
            e.stepBeats = c[4] == "-" ? 0.0 : std::stod(c[4]);
            e.targetDb = std::stod(c[9]);
        }
        catch (const std::exception&)
        {
            error = "a number of " + path + " that is none: " + line;
            return {};
        }
        e.name = c[1];
        e.type = c[2];
        e.gated = c[5] == "gated";
        e.moves = c[6] == "moves";
        e.decays = c[7] == "decays";
        e.phrase = c[8];
        rows.push_back(e);
    }
    return rows;
}

std::vector<FactoryProgram> factoryPrograms(const std::string& folder)
{
    std::vector<FactoryProgram> programs;
    for (int n = 0; n < 1000; ++n)
    {
        char base[32];
        std::snprintf(base, sizeof base, "preset%04d", n);
        const std::string info = readText(folder + base + ".inf");
        if (info.empty())
            break;
        FactoryProgram p;
        p.number = n;
        p.name = field(info, "NOM_PRESET");
        p.type = field(info, "NOM_TYPE");
        p.style = field(info, "NOM_GENRE");
        const std::string body = readText(folder + base + ".prt");
        p.echoes = body.find("!DELAY_ON#1#1.000000e+00#") != std::string::npos;
        p.sequenced = routesMaskLevel(body);
        programs.push_back(p);
    }
    std::vector<FactoryProgram*> order;
    for (FactoryProgram& p : programs)
        order.push_back(&p);
    std::sort(order.begin(), order.end(),
              [](const FactoryProgram* a, const FactoryProgram* b)
              { return std::tie(a->type, a->style, a->name) < std::tie(b->type, b->style, b->name); });
    for (std::size_t i = 1; i < order.size(); ++i)
    {
        const FactoryProgram& prev = *order[i - 1];
        FactoryProgram& p = *order[i];
        if (p.type != prev.type)
        {
            p.msb = prev.msb + 1;
            continue;
        }
        p.msb = prev.msb;
        p.lsb = p.style != prev.style ? prev.lsb + 1 : prev.lsb;
        p.program = p.style != prev.style ? 0 : prev.program + 1;
    }
    return programs;
}

bool renderPicked(const std::string& pluginPath, const FactoryProgram& program,
                  const std::vector<Note>& notes, double tailSeconds, int32_t rate, Stereo& out,
                  std::string& name, std::string& error)
{
    host::HostContext context;
    auto plugin = host::LoadedPlugin::load(pluginPath, context, error);
    if (!plugin)
        return false;
    host::RenderSettings settings;
    settings.sampleRate = rate;
    settings.tempo = kTempo;
    settings.tailSeconds = tailSeconds;
    settings.program = program.program;
    settings.bankMsb = program.msb;
    settings.bankLsb = program.lsb;
    host::RenderedAudio audio;
    if (!host::render(*plugin, context, midiOf(notes), settings, audio, error))
        return false;
    char text[256] = {};
    plugin->dispatch(vst2::effGetProgramName, 0, 0, text);
    name = text;
    plugin->close();
    out = Stereo::fromInterleaved(audio.interleaved, rate);
    return true;
}

ProgramFigures measureProgram(const std::string& pluginPath, const FactoryProgram& program,
                              const Expectation& expected, int32_t rate, std::string& error)
{
    ProgramFigures f;
    const std::vector<Note> line = phrase(expected.phrase);
    Stereo played;
    if (!renderPicked(pluginPath, program, timeline(line), kPhraseTailSeconds, rate, played, f.loadedName,
                      error))
        return f;
    f.finite = allFinite(played);
    const double end = kPhraseAt + lengthSeconds(line) + kPhraseTailSeconds;
    double sum = 0.0;
    for (std::size_t i = 0; i < played.left.size(); ++i)
        sum += 0.5 * (static_cast<double>(played.left[i]) + played.right[i]);
    f.dcOffset = played.left.empty() ? 0.0 : sum / static_cast<double>(played.left.size());

    f.chordRmsDb = rmsDb(played, kLevelFrom, kChordSeconds);
    f.chordPeakDb = peakDb(played, 0.0, kNotesAt);
    f.tailDb = rmsDb(played, kNotesAt - kTailWindow, kNotesAt);
    f.stepSeconds = stepSeconds(played, kRhythmFrom, kChordSeconds, kShortestStep, kLongestStep);
    f.dipDb = dipDb(played, kLevelFrom, kChordSeconds);
    f.phraseRmsDb = rmsDb(played, kPhraseAt, kPhraseAt + lengthSeconds(line));
    f.phrasePeakDb = peakDb(played, kPhraseAt, end);

    for (int play = 0; play < kStabPlays; ++play)
        for (std::size_t r = 0; r < kStabRates.size(); ++r)
        {
            Stereo struck;
            std::string name;
            if (!renderPicked(pluginPath, program, stabs(), kStabTailSeconds, kStabRates[r], struck, name,
                              error))
                return f;
            f.finite = f.finite && allFinite(struck);
            f.stabPeakDb[r] =
                std::max(f.stabPeakDb[r], peakDb(struck, 0.0, lengthSeconds(stabs()) + kStabTailSeconds));
        }

    for (std::size_t k = 0; k < f.notes.size(); ++k)
    {
        NoteFigures& n = f.notes[k];
        n.key = kNoteKeys[k];
        const double at = noteAt(k);
        const double from = at + (expected.decays ? kStrikeFrom : kSteadyFrom);
        const double to = at + (expected.decays ? kStrikeTo : kNoteSeconds);
        n.hz = fundamentalHz(played, from, to, kLowestFundamentalHz);
        const double cents = centsFromKey(n.hz, n.key);
        n.octave = static_cast<int>(std::lround(cents / 1200.0));
        n.cents = cents - 1200.0 * n.octave;
        n.balance = balanceOf(played, at + kStrikeFrom, at + kNoteSeconds);
    }
    return f;
}

std::vector<std::string> faultsOf(const ProgramFigures& f, const Expectation& e, const FactoryProgram& p)
{
    std::vector<std::string> faults;
    const auto fault = [&](const std::string& what) { faults.push_back(what); };
    if (f.loadedName.empty() || p.name.compare(0, f.loadedName.size(), f.loadedName) != 0)
        fault("the host's pick loads \"" + f.loadedName + "\"");
    if (!f.finite)
        fault("a sample is not a number");
    if (f.chordPeakDb > kMaxPeakDb)
        fault("the held chord peaks at " + figure("%.1f dBFS", f.chordPeakDb));
    if (f.phrasePeakDb > kMaxPeakDb)
        fault("the phrase peaks at " + figure("%.1f dBFS", f.phrasePeakDb));
    for (std::size_t r = 0; r < kStabRates.size(); ++r)
        if (f.stabPeakDb[r] > kMaxPeakDb)
            fault("stabs at " + std::to_string(kStabRates[r]) + " Hz peak at " +
                  figure("%.1f dBFS", f.stabPeakDb[r]));
    if (!e.decays && std::fabs(f.chordRmsDb - e.targetDb) > kLevelBandDb)
        fault("the held chord plays at " + figure("%.1f dBFS RMS", f.chordRmsDb) + ", its type at " +
              figure("%.1f", e.targetDb));
    if (std::fabs(f.phraseRmsDb - e.targetDb) > kLevelBandDb)
        fault("the phrase plays at " + figure("%.1f dBFS RMS", f.phraseRmsDb) + ", its type at " +
              figure("%.1f", e.targetDb));
    if (std::fabs(f.dcOffset) > kMaxDc)
        fault("a DC offset of " + figure("%.5f", f.dcOffset));
    if (f.tailDb > std::max(f.chordRmsDb, f.phraseRmsDb) - kTailFallDb)
        fault("the chord still sounds at " + figure("%.1f dBFS", f.tailDb) + " after its release");
    for (const NoteFigures& n : f.notes)
    {
        const std::string note = "key " + std::to_string(n.key) + ": ";
        if (e.pitched)
        {
            if (n.hz <= 0.0)
                fault(note + "no fundamental");
            else if (std::fabs(n.cents) > kPitchCents || n.octave != e.octave)
                fault(note + "plays " + figure("%.2f Hz", n.hz) + ", " + std::to_string(n.octave) +
                      " octaves " + figure("%+.1f cents", n.cents) + " from the key, wants " +
                      std::to_string(e.octave));
        }
        if (!e.moves && std::fabs(n.balance.leftDb - n.balance.rightDb) > kMaxImbalanceDb)
            fault(note + "left " + figure("%.1f dB", n.balance.leftDb) + ", right " +
                  figure("%.1f dB", n.balance.rightDb));
        // Moving in space or not, a channel that turns against the other cancels in mono.
        if (n.balance.correlation <= 0.0)
            fault(note + "channels correlate at " + figure("%.2f", n.balance.correlation));
    }
    if (e.stepBeats > 0.0)
    {
        const double wanted = e.stepBeats * kSecondsPerBeat;
        if (std::fabs(f.stepSeconds - wanted) > kStepTolerance * wanted)
            fault("steps every " + figure("%.3f s", f.stepSeconds) + ", wants " + figure("%.3f s", wanted));
    }
    if (e.gated && f.dipDb < kMinDipDb)
        fault("its gate dips " + figure("%.1f dB", f.dipDb));
    return faults;
}

} // namespace velto::factory
