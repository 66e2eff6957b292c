// Factory check — every program of a built bundle's factory library played the way a musician plays it
// (a held chord, single notes, a phrase fit for its type), picked the way a host picks it (bank select and
// program change), measured, and held against what its recipe promises.
#pragma once

#include "factory-bank/factory_phrases.h"
#include "factory-bank/program_measures.h"

#include <array>
#include <string>
#include <vector>

namespace velto::factory
{

/// What a program's recipe promises (one row of the expectations file the generator writes).
struct Expectation
{
    int number = 0;
    std::string name;
    std::string type;
    bool pitched = true;
    int octave = 0;          // register: octaves from the key to the fundamental it plays
    double stepBeats = 0.0;  // the step of an arpeggio or sequence, beats; 0 for none
    bool gated = false;      // its level drops between steps
    bool moves = false;      // it moves in space, so a single note need not sit in the centre
    bool decays = false;     // it dies away while held: its held chord is not levelled
    std::string phrase;      // the phrase kind it is played with
    double targetDb = -20.0; // RMS its type is levelled to
};

/// Reads the expectations file; empty with a reason when it cannot. [any]
std::vector<Expectation> readExpectations(const std::string& path, std::string& error);

/// A factory program of the bundle and how a host reaches it.
struct FactoryProgram
{
    int number = 0;
    std::string name, type, style;
    bool echoes = false;    // its delay is on
    bool sequenced = false; // the mask sequencer shapes its sound: a matrix slot takes one of its levels
    int msb = 0, lsb = 0, program = 0;
};

/// The programs of a factory folder with their bank select and program numbers under the plug-in's first
/// grouping (types, then styles, then names, each in byte order). [any]
std::vector<FactoryProgram> factoryPrograms(const std::string& folder);

struct NoteFigures
{
    int key = 0;
    double hz = 0.0;
    double cents = 0.0; // of the fundamental's pitch class from the key's, -600 to 600
    int octave = 0;     // octaves from the key to the fundamental
    Balance balance;
};

/// The rates stabs are played at: a program's peaks move with the rate.
inline constexpr std::array<int32_t, 2> kStabRates = {44100, 48000};

struct ProgramFigures
{
    std::string loadedName; // the name the plug-in reports after the pick
    bool finite = true;
    double chordRmsDb = -400.0, chordPeakDb = -400.0; // the held chord: level over its last 2 s, peak
    double tailDb = -400.0;                           // RMS of the last quarter second after its release
    double dcOffset = 0.0;
    double phraseRmsDb = -400.0, phrasePeakDb = -400.0;
    std::array<NoteFigures, 3> notes; // keys 48, 60, 72
    double stepSeconds = 0.0;         // the rhythm of the held chord
    double dipDb = 0.0;               // the depth of its level's dips
    // The peak of chords struck every eighth note, at each of kStabRates: the highest of a few plays.
    std::array<double, kStabRates.size()> stabPeakDb{-400.0, -400.0};
};

/// Plays notes through a fresh instance of the plug-in module at path after picking the program the way a
/// host does; name is the program name the plug-in then reports. False with a reason on failure. [control]
bool renderPicked(const std::string& pluginPath, const FactoryProgram& program,
                  const std::vector<Note>& notes, double tailSeconds, int32_t rate, Stereo& out,
                  std::string& name, std::string& error);

/// Renders and measures one program through the plug-in module at path. The render rate sets the cost; the
/// measures do not depend on it. Stabs are played a few times at each of kStabRates, in a fresh instance
/// each. [control]
ProgramFigures measureProgram(const std::string& pluginPath, const FactoryProgram& program,
                              const Expectation& expected, int32_t rate, std::string& error);

/// The promises of expected that figures break, one sentence each.
std::vector<std::string> faultsOf(const ProgramFigures& figures, const Expectation& expected,
                                  const FactoryProgram& program);

} // namespace velto::factory
