/*
 * Holds log files as strings keyed by path, and hands out output streams that append straight to
 * those strings. Text is therefore readable as soon as it is written, without a flush or closing
 * the stream. A stream refers to its string in the map, so the fake and that entry must outlive
 * it.
 */
#pragma once

#include "ports/IStartupLog.h"

#include <map>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

namespace velquist {

// The start-up log's files in memory; a name in m_refused stands for a link or FIFO planted there, which
// the platform opens neither way.
class CFakeStartupLog final : public IStartupLog {
public:
    std::optional<std::string> ReadLogFile(const std::string& path) override
    {
        const auto file = m_files.find(path);
        // Refusal wins even when text is stored under the path.
        if (m_refused.count(path) != 0 || file == m_files.end()) {
            return std::nullopt;
        }
        return file->second;
    }
    std::unique_ptr<std::ostream> CreateLogFile(const std::string& path) override
    {
        if (m_refused.count(path) != 0) {
            // A stream without a buffer starts in the bad state, so the caller gets a non-null
            // pointer whose writes fail.
            return std::make_unique<std::ostream>(nullptr);
        }
        m_created.push_back(path);
        std::string& text = m_files[path];
        text.clear();
        return std::make_unique<CStream>(text);
    }

    std::map<std::string, std::string> m_files;
    std::set<std::string> m_refused;
    std::vector<std::string> m_created; // every path a log was created at, in order

private:
    class CBuffer final : public std::streambuf {
    public:
        explicit CBuffer(std::string& text) : m_text(text) { }

    protected:
        int_type overflow(int_type ch) override
        {
            if (!traits_type::eq_int_type(ch, traits_type::eof())) {
                m_text += traits_type::to_char_type(ch);
            }
            // Returning eof would mean failure, so not_eof maps it to another value.
            return traits_type::not_eof(ch);
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            m_text.append(s, static_cast<std::size_t>(n));
            return n;
        }

    private:
        std::string& m_text;
    };
    class CStream final : public std::ostream {
    public:
        // The base is built before m_buffer exists, so the buffer is attached afterwards; rdbuf
        // also clears the bad state.
        explicit CStream(std::string& text) : std::ostream(nullptr), m_buffer(text) { rdbuf(&m_buffer); }

    private:
        CBuffer m_buffer;
    };
};

} // namespace velquist
