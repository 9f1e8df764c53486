#pragma once

#include <string>

namespace velquist {

// The command line's output: standard output and standard error of the shell that started the program
// (on Windows, the parent's console when it has one). Each call writes one line; a missing console drops it.
class IConsole {
public:
    virtual ~IConsole() = default;
    virtual void Out(const std::string& line) = 0;
    virtual void Error(const std::string& line) = 0;
};

} // namespace velquist
