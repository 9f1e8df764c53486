/*
 * Prints through a fixed stdio format, so percent signs in a line come out as they stand.
 */
#include "CStdConsole.h"

#include <cstdio>

namespace velquist {

void CStdConsole::Out(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void CStdConsole::Error(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace velquist
