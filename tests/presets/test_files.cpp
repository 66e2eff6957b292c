/*
 * Defines the two test helpers declared in the header: today's local date in the spaced
 * day/month/year form the library stamps, and a recursive copy of the fixture library into a new
 * root.
 */
#include "test_files.h"
#include "support/build_paths.h"

#include <cstdio>
#include <ctime>

namespace velto::test
{

std::string todayStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900, hence the two corrections.
    std::snprintf(text, sizeof text, " %.2d/%.2d/%.4d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return text;
}

std::string copyFixtureLibrary(const std::string& root)
{
    std::filesystem::copy(std::string(velto::build::kTestDataDir) + "/library", root,
                          std::filesystem::copy_options::recursive);
    return root + "/";
}

} // namespace velto::test
