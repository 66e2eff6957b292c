// Small file helpers shared by the preset library's tests.
#pragma once

#include "support/file_text.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velto::test
{

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

/// Every file of a folder (not its sub-folders) by name, with its content.
inline std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

/// " dd/mm/yyyy" of today, as the library stamps modification dates.
std::string todayStamp();

/// Copies the fixture library (Factory/ and User/) into root and returns root + "/".
std::string copyFixtureLibrary(const std::string& root);

} // namespace velto::test

#include "presets/preset_file.h"

namespace velto::test
{

/// An anonymous file holding content, positioned at its start.
inline FilePtr memoryFile(const std::string& content)
{
    FilePtr file(std::tmpfile());
    std::fwrite(content.data(), 1, content.size(), file.get());
    std::rewind(file.get());
    return file;
}

} // namespace velto::test
