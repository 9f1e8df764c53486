#pragma once

#include <string>

namespace velquist::test {

// Portable helpers for files in tests: paths are UTF-8 on every platform.

// A fresh temporary folder, removed with everything in it at destruction.
class CTempDir {
public:
    CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    ~CTempDir();
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);
// Writes content to path; mode is applied where the platform has POSIX permissions.
void WriteFile(const std::string& path, const std::string& content, unsigned mode = 0644);

} // namespace velquist::test
