// velto_lp_design_tables — writes the low-pass design set of the 12 dB voice filter
// (src/filters/section_designer_lp_tables.cpp) from the fit of LpTableGenerator.
//
// Usage: velto_lp_design_tables OUTPUT.cpp
#include "lp_table_generator.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    const velto::lpgen::LpSet set = velto::lpgen::generate();
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const std::string text = velto::lpgen::tableSource(set);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
