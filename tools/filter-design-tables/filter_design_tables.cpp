// velto_filter_design_tables SHELF_OUT BELL_OUT — writes the biquad filter's shelf and bell design sets.
#include "design_table_generator.h"

#include <cstdio>

namespace
{

// Writes text in binary mode, so its bytes land unchanged with no newline translation; returns 0
// on success and 1 if opening, writing or closing fails.
int writeFile(const char* path, const std::string& text)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close is checked too, since buffered bytes that fail to flush surface only there.
    return (std::fclose(file) == 0 && ok) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2, apart from the 1 of a failed write.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s SHELF_OUT.cpp BELL_OUT.cpp\n", argv[0]);
        return 2;
    }
    // If the shelf file fails, the bell file is never attempted.
    if (writeFile(argv[1], velto::tools::shelfSource()) != 0)
    {
        return 1;
    }
    return writeFile(argv[2], velto::tools::bellSource());
}
