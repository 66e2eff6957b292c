// velto-factory-measure — plays every factory program of a built bundle and prints what it measures, one
// tab-separated row a program, with the promises of its recipe that it breaks.
//
//     velto-factory-measure PLUGIN.so EXPECTATIONS.tsv [--rate HZ] [NUMBER ...]
#include "factory-bank/factory_check.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

// Used unless --rate is given.
constexpr int32_t kDefaultRate = 44100;

// Exit code 2 for bad arguments, apart from 1 for a failed read or render and 3 for broken
// promises.
int usage()
{
    std::fprintf(stderr,
                 "usage: velto-factory-measure PLUGIN.so EXPECTATIONS.tsv [--rate HZ] [NUMBER ...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace velto::factory;
    if (argc < 3)
        return usage();
    const std::string plugin = argv[1];
    std::string error;
    // The run stops here when the list comes back empty, printing the reason readExpectations
    // gave.
    const std::vector<Expectation> expectations = readExpectations(argv[2], error);
    if (expectations.empty())
    {
        std::fprintf(stderr, "velto-factory-measure: %s\n", error.c_str());
        return 1;
    }
    int32_t rate = kDefaultRate;
    std::set<int> wanted;
    // Arguments after the two paths are either --rate with a value or program numbers made only of
    // digits. A trailing --rate with no value is not all digits, so it falls to usage.
    for (int i = 3; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--rate" && i + 1 < argc)
            rate = std::atoi(argv[++i]);
        else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos)
            wanted.insert(std::atoi(arg.c_str()));
        else
            return usage();
    }
    // The Factory folder is expected beside the plug-in module.
    const std::string folder = std::filesystem::path(plugin).parent_path().string() + "/Factory/";
    const std::vector<FactoryProgram> programs = factoryPrograms(folder);

    // The header's columns follow the order in which each row is printed below.
    std::printf("number\tname\tchord_rms\tchord_peak\tphrase_rms\tphrase_peak\ttail\tdc");
    for (int key : {48, 60, 72})
        std::printf("\thz_%d\toctave_%d\tcents_%d\tleft_%d\tright_%d\tcorrelation_%d", key, key, key, key,
                    key, key);
    std::printf("\tstep\tdip");
    // This rate names a column only; it does not change the rate programs are rendered at.
    for (int32_t rate : kStabRates)
        std::printf("\tstab_peak_%d", rate);
    std::printf("\tfaults\n");
    int failing = 0;
    for (const Expectation& e : expectations)
    {
        // With no numbers given, every expectation is measured.
        if (!wanted.empty() && wanted.count(e.number) == 0)
            continue;
        // An expectation's number indexes the list factoryPrograms returns, so the recipe numbers
        // must follow that ordering.
        if (e.number < 0 || static_cast<std::size_t>(e.number) >= programs.size())
        {
            std::fprintf(stderr, "velto-factory-measure: no program %d in %s\n", e.number, folder.c_str());
            return 1;
        }
        const FactoryProgram& p = programs[static_cast<std::size_t>(e.number)];
        const ProgramFigures f = measureProgram(plugin, p, e, rate, error);
        if (!error.empty())
        {
            std::fprintf(stderr, "velto-factory-measure: %s: %s\n", p.name.c_str(), error.c_str());
            return 1;
        }
        std::printf("%d\t%s\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.6f", e.number, p.name.c_str(), f.chordRmsDb,
                    f.chordPeakDb, f.phraseRmsDb, f.phrasePeakDb, f.tailDb, f.dcOffset);
        for (const NoteFigures& n : f.notes)
            std::printf("\t%.2f\t%d\t%.1f\t%.2f\t%.2f\t%.3f", n.hz, n.octave, n.cents, n.balance.leftDb,
                        n.balance.rightDb, n.balance.correlation);
        std::printf("\t%.4f\t%.1f", f.stepSeconds, f.dipDb);
        for (double peak : f.stabPeakDb)
            std::printf("\t%.2f", peak);
        std::printf("\t");
        // The broken promises share the last column, joined by "; ", which stays empty for a
        // program that keeps them all.
        const std::vector<std::string> faults = faultsOf(f, e, p);
        for (std::size_t i = 0; i < faults.size(); ++i)
            std::printf("%s%s", i ? "; " : "", faults[i].c_str());
        std::printf("\n");
        // Flushing after each program shows its row as soon as it is measured.
        std::fflush(stdout);
        failing += faults.empty() ? 0 : 1;
    }
    // Exit code 3 when at least one program broke a promise.
    return failing == 0 ? 0 : 3;
}
