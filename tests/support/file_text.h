// Whole files as text, for tests that write a fixture and read back what was written.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace velto::test
{

/// The whole content of path; empty when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace velto::test
