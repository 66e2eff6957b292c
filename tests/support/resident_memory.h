// residentMegabytes — the resident memory of this process, for checks that memory stays untouched.
#pragma once

#include <fstream>

#include <unistd.h>

namespace velto::test
{

inline double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace velto::test
