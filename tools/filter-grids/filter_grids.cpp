// velto_filter_grids — writes the chip-modelled filter's correction grids (src/filters/cem3320_grids.cpp)
// from the measurement of GridGenerator, and reports how far the measurement lands from the reference values.
//
// Usage: velto_filter_grids OUTPUT.cpp      (writes the grid source; the report goes to stderr)
#include "grid_generator.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    const velto::gridgen::Result result = velto::gridgen::generate();
    std::fputs(velto::gridgen::referenceReport(result).c_str(), stderr);
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const std::string text = velto::gridgen::gridSource(result);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
