/*
 * Gives tests UTF-8 paths, private folders and whole-file reads and writes on any platform. Every
 * path passes through PathOf on its way to the file system, and Utf8Of turns the chosen folder
 * back into the string that CTempDir keeps for its destructor.
 */
#include "TempFiles.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace velquist::test {

namespace {

std::filesystem::path PathOf(const std::string& utf8)
{
    // The char8_t string makes the path read the bytes as UTF-8; a plain char string would be
    // taken in the platform's narrow encoding, which on Windows may differ.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

CTempDir::CTempDir()
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = std::filesystem::current_path();
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "velquist-test-" << std::hex << random() << random();
        const std::filesystem::path candidate = base / name.str();
        // A name already in use gives false, so the next attempt draws a new one and never adopts
        // an existing folder.
        if (std::filesystem::create_directory(candidate, error)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            m_path = Utf8Of(candidate);
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be created");
}

CTempDir::~CTempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(PathOf(m_path), ignored);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& content, unsigned mode)
{
    {
        // The inner block closes the stream, so the content is written out before the mode
        // changes.
        std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::error_code ignored;
    std::filesystem::permissions(PathOf(path), static_cast<std::filesystem::perms>(mode),
                                 std::filesystem::perm_options::replace, ignored);
}

} // namespace velquist::test
