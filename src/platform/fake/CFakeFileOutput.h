#pragma once

#include "ports/IFileOutput.h"

#include <cstdio>

namespace velquist {

// Plain files through the C library, for tests that look at what was written.
class CFakeFileOutput final : public IFileOutput {
public:
    std::unique_ptr<IOutputFile> Create(const std::string& path) override
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        return file != nullptr ? std::make_unique<CFile>(file) : nullptr;
    }

private:
    class CFile final : public IOutputFile {
    public:
        explicit CFile(std::FILE* file) : m_file(file) { }
        CFile(const CFile&) = delete;
        CFile& operator=(const CFile&) = delete;
        ~CFile() override { Close(); }
        bool Write(const char* data, std::size_t size) override
        {
            return m_file != nullptr && std::fwrite(data, 1, size, m_file) == size;
        }
        bool Close() override
        {
            if (m_file == nullptr) {
                return false;
            }
            const bool ok = std::fclose(m_file) == 0;
            m_file = nullptr;
            return ok;
        }

    private:
        std::FILE* m_file;
    };
};

} // namespace velquist
