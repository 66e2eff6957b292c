// Whole-instrument benchmark: holds chords of 1 to 16 notes of sounding programs (the factory Init program,
// one saw, and three heavy factory programs) for a stretch of audio at 44.1 kHz in 512-frame blocks, through
// the built plug-in loaded as a host loads it, and the same MIDI through a reference instrument. Each row
// counts the notes that sound on both sides (each note is let go in turn: a note sounds when letting it go
// changes the output), then renders the reference and the plug-in in turn `--repeats` times and reports the
// minimum and the median of the CPU seconds per second of audio (the thread's CPU clock over the whole
// render) of each, and of the ratio of each pair. With `--instructions S` it also counts the instructions
// both spend processing S seconds of the same MIDI under callgrind (repeatable where times are not). The
// voices the engine ran come from velto_voice_census. Then the time an instance takes to be created and the
// resident memory of a process that created it and played one second, for the plug-in and the reference, each
// in fresh processes.
//
//     velto_instrument_bench [--seconds 60] [--repeats 5] [--instructions 0] [--reference PATH.so]
//                            [--plugin PATH.so]
#include "bench_cases.h"

#include "platform/vst2/abi.h"
#include "support/build_paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using namespace velto;
using namespace velto::host;

constexpr int32_t kCreationNotes = 16; // the chord of the second of audio after creation
constexpr double kCreationAudioSeconds = 1.0;

double residentMegabytes()
{
    std::ifstream status("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    status >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double minimum(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::unique_ptr<LoadedPlugin> load(const std::string& path, HostContext& context)
{
    std::string error;
    auto plugin = LoadedPlugin::load(path, context, error);
    if (!plugin)
        std::fprintf(stderr, "bench: %s\n", error.c_str());
    return plugin;
}

/// CPU seconds per second of audio of one render; negative when it failed.
double renderCost(const std::string& path, const MidiFile& midi, const std::vector<uint8_t>& state,
                  double seconds)
{
    RenderedAudio audio;
    double used = 0.0;
    return bench::renderFresh(path, midi, state, audio, &used) ? used / seconds : -1.0;
}

// ---------------------------------------------------------------------------------------------------------
// Creation, in a process of its own

struct CreationFigures
{
    double firstMs = 0.0;       // entry function, construction and effOpen, module load included
    double residentMb = 0.0;    // the whole process after the creation and one second of audio
    double addedMb = 0.0;       // ... less what it held before loading the module
    double secondMs = 0.0;      // a second instance beside the first
    double secondAddedMb = 0.0; // resident memory the second instance adds
};

double timedCreation(const std::string& path, HostContext& context, std::unique_ptr<LoadedPlugin>& plugin)
{
    const auto start = std::chrono::steady_clock::now();
    plugin = load(path, context);
    if (!plugin)
        return -1.0;
    plugin->dispatch(vst2::effOpen);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// The child's side: creates one instance, plays a second of held notes through it (in the state given, or
/// its own), then creates a second instance; prints the figures on one line.
int measureCreation(const std::string& path, const std::vector<uint8_t>& state)
{
    CreationFigures f;
    const double bare = residentMegabytes();
    HostContext context;
    std::unique_ptr<LoadedPlugin> first;
    f.firstMs = timedCreation(path, context, first);
    if (f.firstMs < 0.0)
        return 1;
    RenderedAudio audio;
    std::string error;
    if (!render(*first, context, bench::heldNotes(kCreationNotes, kCreationAudioSeconds),
                bench::renderSettings(state), audio, error))
    {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return 1;
    }
    f.residentMb = residentMegabytes();
    f.addedMb = f.residentMb - bare;
    HostContext secondContext;
    std::unique_ptr<LoadedPlugin> second;
    f.secondMs = timedCreation(path, secondContext, second);
    if (f.secondMs < 0.0)
        return 1;
    f.secondAddedMb = residentMegabytes() - f.residentMb;
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", f.firstMs, f.residentMb, f.addedMb, f.secondMs,
                f.secondAddedMb);
    return 0;
}

/// Runs `args` (the program found as execvp finds it) in a child process and keeps what it prints; false
/// unless it ran and exited with 0.
bool runChild(const std::vector<std::string>& args, std::string& output)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return bench::runForked(
        [&]
        {
            execvp(argv[0], argv.data());
            return 127;
        },
        output);
}

/// This program's own file, to run it again in a child.
std::string self()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

/// Runs this program again as `--creation PATH [STATE-FILE]` and reads the child's figures.
bool creationInChild(const std::string& path, const std::string& stateFile, CreationFigures& f)
{
    std::vector<std::string> args = {self(), "--creation", path};
    if (!stateFile.empty())
        args.push_back(stateFile);
    std::string text;
    return runChild(args, text) && std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf", &f.firstMs, &f.residentMb,
                                               &f.addedMb, &f.secondMs, &f.secondAddedMb) == 5;
}

struct CreationSummary
{
    std::vector<double> firstMs, residentMb, addedMb, secondMs, secondAddedMb;
    void add(const CreationFigures& f)
    {
        firstMs.push_back(f.firstMs);
        residentMb.push_back(f.residentMb);
        addedMb.push_back(f.addedMb);
        secondMs.push_back(f.secondMs);
        secondAddedMb.push_back(f.secondAddedMb);
    }
};

void printCreation(const char* label, const CreationSummary& s)
{
    std::printf("%-10s creation %6.1f ms, a second instance %6.1f ms (+%.1f MB); resident after one second "
                "of audio %5.1f MB (+%.1f MB over the bare host)\n",
                label, median(s.firstMs), median(s.secondMs), median(s.secondAddedMb), median(s.residentMb),
                median(s.addedMb));
}

// ---------------------------------------------------------------------------------------------------------
// Instructions, counted by callgrind in a process of its own

/// The child's side: one render of `notes` held for `seconds`, in the state given or the instrument's own.
int renderInChild(const std::string& path, int32_t notes, double seconds, const std::string& stateFile)
{
    std::vector<uint8_t> state;
    if (!stateFile.empty())
    {
        std::ifstream file(stateFile, std::ios::binary);
        state.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    RenderedAudio audio;
    return bench::renderFresh(path, bench::heldNotes(notes, seconds), state, audio) ? 0 : 1;
}

/// Instructions per second of audio that the instrument at `path` spends in its processing calls (only
/// those: loading, opening and restoring the state are left out), counted by callgrind over one render of
/// `seconds` in a child process; negative when valgrind could not count them.
double instructionsPerSecond(const std::string& path, int32_t notes, double seconds,
                             const std::string& stateFile, const std::filesystem::path& folder)
{
    const std::string out = (folder / "callgrind.out").string();
    std::vector<std::string> args = {"valgrind",
                                     "--tool=callgrind",
                                     "--quiet",
                                     "--collect-atstart=no",
                                     "--toggle-collect=velto::host::LoadedPlugin::processReplacing*",
                                     "--callgrind-out-file=" + out,
                                     self(),
                                     "--render",
                                     path,
                                     std::to_string(notes),
                                     std::to_string(seconds)};
    if (!stateFile.empty())
        args.push_back(stateFile);
    std::string ignored;
    if (!runChild(args, ignored))
        return -1.0;
    std::ifstream file(out);
    std::string line;
    double total = -1.0;
    while (std::getline(file, line))
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
            total = std::atof(line.c_str() + line.find(':') + 1);
    std::filesystem::remove(out);
    return total / seconds;
}

// ---------------------------------------------------------------------------------------------------------
// Voice census

/// Voices of each case and note count, as velto_voice_census counts them; empty when it could not run.
std::map<std::pair<std::size_t, int32_t>, int32_t> voiceCensus()
{
    std::map<std::pair<std::size_t, int32_t>, int32_t> voices;
    FILE* census = popen(("'" + std::string(velto::build::kCensusPath) + "'").c_str(), "r");
    if (census == nullptr)
        return voices;
    std::size_t c = 0;
    int32_t notes = 0;
    int32_t count = 0;
    while (std::fscanf(census, "%zu %d %d", &c, &notes, &count) == 3)
        voices[{c, notes}] = count;
    if (pclose(census) != 0)
        voices.clear();
    return voices;
}

} // namespace

/// What a case's row reports of the runs so far.
struct RowFigures
{
    std::vector<double> ours, theirs, ratios;
};

void printRowHeader(bool withReference, bool withInstructions)
{
    std::printf("%-20s %5s %-11s %6s %-17s", "", "", "  sounding", "", "   Velto CPU s/s");
    if (withReference)
        std::printf(" %-17s %-15s", " reference CPU s/s", "     ratio");
    std::printf(" %9s", "Velto");
    if (withInstructions)
        std::printf("    instructions (M per s)");
    std::printf("\n%-20s %5s %6s %4s %6s %8s %8s", "case", "held", "Velto", "ref", "voices", "min", "median");
    if (withReference)
        std::printf(" %8s %8s %7s %7s", "min", "median", "mins", "pairs");
    std::printf(" %9s", "per note");
    if (withInstructions)
        std::printf(" %9s %9s %7s", "Velto", "reference", "ratio");
    std::printf("\n");
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--creation") == 0)
    {
        std::vector<uint8_t> state;
        if (argc >= 4)
        {
            std::ifstream file(argv[3], std::ios::binary);
            state.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return measureCreation(argv[2], state);
    }
    if (argc >= 5 && std::strcmp(argv[1], "--render") == 0)
        return renderInChild(argv[2], std::atoi(argv[3]), std::atof(argv[4]), argc >= 6 ? argv[5] : "");

    double seconds = 60.0;
    int repeats = 5;
    double instructionSeconds = 0.0;
    std::string plugin = velto::build::kPluginModule;
    std::string reference = "/usr/lib/vst/amsynth_vst.so";
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--instructions") == 0)
            instructionSeconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--reference") == 0)
            reference = argv[i + 1];
        else if (std::strcmp(argv[i], "--plugin") == 0)
            plugin = argv[i + 1];
    }
    if (!(seconds > 0.0) || repeats < 1 || !(instructionSeconds >= 0.0))
    {
        std::fprintf(stderr, "bench: --seconds must be above 0, --repeats at least 1 and --instructions not "
                             "below 0\n");
        return 2;
    }
    // A user folder of its own, so that the run reads and writes nothing of the user's (and the reference no
    // settings of the user's either).
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("velto-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", config.c_str(), 1);
    setenv("HOME", config.c_str(), 1);

    const bool withReference = std::filesystem::exists(reference);
    const bool withInstructions = instructionSeconds > 0.0;
    std::printf("%.0f s of audio at 44.1 kHz in 512-frame blocks; CPU s per audio s; reference: %s\n",
                seconds, withReference ? reference.c_str() : "not found");

    // The state each case restores, taken from the plug-in under test, in a file for the child processes.
    const auto& cases = bench::benchCases();
    std::vector<std::vector<uint8_t>> states;
    std::vector<std::string> stateFiles;
    for (const bench::BenchCase& c : cases)
    {
        HostContext context;
        auto instance = load(plugin, context);
        std::string error;
        states.push_back(instance ? bench::caseState(*instance, context, c, error) : std::vector<uint8_t>());
        if (states.back().empty())
        {
            std::fprintf(stderr, "bench: %s: %s\n", c.name, error.c_str());
            return 1;
        }
        stateFiles.push_back((config / ("state-" + std::to_string(stateFiles.size()))).string());
        std::ofstream(stateFiles.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(states.back().data()),
                   static_cast<std::streamsize>(states.back().size()));
    }

    // Creation and memory: fresh processes, the plug-in and the reference in turn; medians.
    CreationSummary ours;
    CreationSummary theirs;
    for (int r = 0; r < repeats; ++r)
    {
        CreationFigures f;
        if (creationInChild(plugin, stateFiles[0], f))
            ours.add(f);
        if (withReference && creationInChild(reference, std::string(), f))
            theirs.add(f);
    }
    std::printf("Creation and memory (medians of %d fresh processes; one second of %d held notes, Velto in "
                "the state of its first case):\n",
                repeats, kCreationNotes);
    printCreation("Velto", ours);
    if (withReference)
    {
        printCreation("reference", theirs);
        std::printf("ratios: creation %.2f x, resident %.2f x (added %.2f x)\n",
                    median(ours.firstMs) / median(theirs.firstMs),
                    median(ours.residentMb) / median(theirs.residentMb),
                    median(ours.addedMb) / median(theirs.addedMb));
    }

    const auto voices = voiceCensus();
    if (voices.empty())
        std::printf("(the voice census did not run: voices unknown)\n");

    // Each row: the sounding notes of both; the reference and the plug-in in turn, so that each pair sees the
    // same load; then the instructions.
    std::printf("\nHeld chords (%d runs of each, interleaved):\n", repeats);
    printRowHeader(withReference, withInstructions);
    // The reference plays the same chords in every case: its sounding notes and instructions are counted once
    // for each chord (both are the same on every run).
    std::map<int32_t, int32_t> theirSounding;
    std::map<int32_t, double> theirInstructionsByChord;
    for (std::size_t c = 0; c < cases.size(); ++c)
        for (int32_t notes : cases[c].noteCounts)
        {
            const int32_t ourNotes = bench::soundingNotes(plugin, states[c], notes);
            if (withReference && theirSounding.count(notes) == 0)
                theirSounding[notes] = bench::soundingNotes(reference, {}, notes);
            const int32_t theirNotes = withReference ? theirSounding[notes] : -1;
            const MidiFile midi = bench::heldNotes(notes, seconds);
            RowFigures row;
            for (int r = 0; r < repeats; ++r)
            {
                const double theirCost = withReference ? renderCost(reference, midi, {}, seconds) : 0.0;
                const double ourCost = renderCost(plugin, midi, states[c], seconds);
                row.ours.push_back(ourCost);
                if (theirCost > 0.0)
                {
                    row.theirs.push_back(theirCost);
                    row.ratios.push_back(ourCost / theirCost);
                }
            }
            const auto counted = voices.find({c, notes});
            std::printf("%-20s %5d %6d %4d %6s %8.4f %8.4f", cases[c].name, notes, ourNotes, theirNotes,
                        counted != voices.end() ? std::to_string(counted->second).c_str() : "?",
                        minimum(row.ours), median(row.ours));
            if (withReference)
                std::printf(" %8.4f %8.4f %6.2fx %6.2fx", minimum(row.theirs), median(row.theirs),
                            minimum(row.ours) / minimum(row.theirs), median(row.ratios));
            std::printf(" %9.5f", ourNotes > 0 ? median(row.ours) / ourNotes : 0.0);
            if (withInstructions)
            {
                const double ourInstructions =
                    instructionsPerSecond(plugin, notes, instructionSeconds, stateFiles[c], config);
                if (withReference && theirInstructionsByChord.count(notes) == 0)
                    theirInstructionsByChord[notes] =
                        instructionsPerSecond(reference, notes, instructionSeconds, "", config);
                const double theirInstructions = withReference ? theirInstructionsByChord[notes] : -1.0;
                std::printf(" %9.1f %9.1f", ourInstructions * 1e-6, theirInstructions * 1e-6);
                if (ourInstructions > 0.0 && theirInstructions > 0.0)
                    std::printf(" %6.2fx", ourInstructions / theirInstructions);
            }
            if (withReference && ourNotes != theirNotes)
                std::printf("  unequal work: the sounding notes differ");
            std::printf("\n");
            std::fflush(stdout);
        }
    std::filesystem::remove_all(config);
    return 0;
}
