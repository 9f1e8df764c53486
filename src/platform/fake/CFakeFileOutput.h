/*
 * Create makes a new file and hands it out as a CFile, which owns the C stream until Close, a
 * failed Seal or the destructor closes it. Writing, flushing and reading back share that one
 * stream, opened for both directions. Once it is closed m_file is null, and these calls fail
 * instead of using it. The seal switch is copied into each file when it is made, so a later change
 * reaches only files created afterwards.
 */
#pragma once

#include "ports/IFileOutput.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace velquist {

// Plain files through the C library, for tests that look at what was written. Files are made new (an existing
// one is refused, as on the platforms); a file's place is checked by its path only. With m_sealFails a seal
// finds the file changed.
class CFakeFileOutput final : public IFileOutput {
public:
    bool m_sealFails = false;

    std::unique_ptr<IOutputFile> Create(const std::string& path) override
    {
        std::FILE* file = std::fopen(path.c_str(), "wb+x");
        if (file == nullptr && errno == EINVAL) {
            // A C library without "x" (Windows' msvcrt): refuse a file that is there, then make it.
            if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
                std::fclose(existing);
                return nullptr;
            }
            file = std::fopen(path.c_str(), "wb+");
        }
        return file != nullptr ? std::make_unique<CFile>(file, path, m_sealFails) : nullptr;
    }

private:
    class CFile final : public IOutputFile {
    public:
        CFile(std::FILE* file, std::string path, bool sealFails)
            : m_file(file), m_path(std::move(path)), m_sealFails(sealFails)
        {
        }
        CFile(const CFile&) = delete;
        CFile& operator=(const CFile&) = delete;
        ~CFile() override { Close(); }
        bool Write(const char* data, std::size_t size) override
        {
            return m_file != nullptr && std::fwrite(data, 1, size, m_file) == size;
        }
        bool Flush() override { return m_file != nullptr && std::fflush(m_file) == 0; }
        bool Close() override
        {
            if (m_file == nullptr) {
                return false;
            }
            const bool ok = std::fclose(m_file) == 0;
            m_file = nullptr;
            return ok;
        }
        bool ReadAll(const std::function<void(const char*, std::size_t)>& sink) override
        {
            // A stream needs a flush or a seek between writing and reading. Flush also turns away
            // a closed file before fseek would get a null stream.
            if (!Flush() || std::fseek(m_file, 0, SEEK_SET) != 0) {
                return false;
            }
            std::vector<char> chunk(64 * 1024);
            std::size_t got = 0;
            while ((got = std::fread(chunk.data(), 1, chunk.size(), m_file)) > 0) {
                sink(chunk.data(), got);
            }
            // fread gives 0 both at the end of the file and on an error; ferror tells them apart.
            const bool ok = std::ferror(m_file) == 0;
            // Back to the end, so that the next Write appends instead of depending on where the
            // reading stopped.
            std::fseek(m_file, 0, SEEK_END);
            return ok;
        }
        std::string CopyTo(const std::string& path) override
        {
            std::FILE* out = std::fopen(path.c_str(), "wb");
            if (out == nullptr) {
                return std::error_code(errno, std::generic_category()).message();
            }
            bool written = true;
            // The sink cannot stop ReadAll, so after the first short write the flag makes it skip
            // the remaining chunks.
            const bool read = ReadAll([&](const char* data, std::size_t size) {
                written = written && std::fwrite(data, 1, size, out) == size;
            });
            // Closed before the result is worked out, because buffered bytes may fail to reach the
            // disk only now, and so that the stream is closed whatever happened before.
            const bool closed = std::fclose(out) == 0;
            return read && written && closed ? std::string() : std::string("The file could not be written.");
        }
        bool StillAt(const std::string& path) override { return path == m_path && m_file != nullptr; }
        bool Seal() override
        {
            if (m_sealFails || !Flush()) {
                // A failed seal also closes the file, so StillAt gives false and writes fail from
                // then on.
                Close();
                return false;
            }
            return true;
        }

    private:
        std::FILE* m_file;
        std::string m_path;
        bool m_sealFails;
    };
};

} // namespace velquist
