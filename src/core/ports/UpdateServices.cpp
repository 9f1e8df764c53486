/*
 * Gives the update code four process-wide ports, each reached through an atomic pointer with a
 * built-in fallback, so a getter works before anything is set and nullptr passed to a setter
 * restores the fallback. Three fallbacks refuse: no HTTP request, no key, no dialog. The fourth is
 * real file output on the C library: Create makes a new file, Write fills it, ReadAll and CopyTo
 * read it back from the start, and Close or the destructor ends it. Setters take no ownership, so
 * an object must outlive its use here.
 */
#include "ICredentialProtector.h"
#include "IFileOutput.h"
#include "IHttpClient.h"
#include "IUpdateDialogs.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace velquist {

namespace {

class CNoHttpClient final : public IHttpClient {
public:
    std::unique_ptr<IHttpRequest> OpenRequest(const HttpRequestOptions&, std::string* errorText) override
    {
        if (errorText != nullptr) {
            *errorText = "No HTTP client is available.";
        }
        return nullptr;
    }
};

class CNoProtector final : public ICredentialProtector {
public:
    Result Protect(std::string_view) override { return {Status::KeyUnavailable, {}}; }
    Result Unprotect(std::string_view) override { return {Status::KeyUnavailable, {}}; }
};

class CNoDialogs final : public IUpdateDialogs {
public:
    int RunInstallSave(const InstallSaveTexts&) override { return -1; }
    bool RunSaveFileDialog(const SaveFileRequest&, std::string&) override { return false; }
    int RunProxyCredentials(std::string&, std::string&) override { return -1; }
    bool CloseApplicationWindows() override { return false; }
};

// Without a platform: standard-library files, a path checked by name only.
class CStdOutputFile final : public IOutputFile {
public:
    // Takes ownership of an open stream; copying is deleted so that two objects cannot close the
    // same one.
    CStdOutputFile(std::FILE* file, std::string path) : m_file(file), m_path(std::move(path)) { }
    CStdOutputFile(const CStdOutputFile&) = delete;
    CStdOutputFile& operator=(const CStdOutputFile&) = delete;
    ~CStdOutputFile() override { Close(); }
    bool Write(const char* data, std::size_t size) override
    {
        // A short write counts as failure: 4096 bytes asked and 1000 taken gives false. After
        // Close, the null m_file gives false too.
        return m_file != nullptr && std::fwrite(data, 1, size, m_file) == size;
    }
    bool Flush() override { return m_file != nullptr && std::fflush(m_file) == 0; }
    bool Close() override
    {
        if (m_file == nullptr) {
            return false;
        }
        const bool ok = std::fclose(m_file) == 0;
        // fclose gives up the stream even when it reports an error, so the pointer is cleared
        // either way and the destructor does not close it again.
        m_file = nullptr;
        return ok;
    }
    bool ReadAll(const std::function<void(const char*, std::size_t)>& sink) override
    {
        // Flush comes first for two reasons: it fails on a closed file, so fseek gets no null
        // stream, and C requires a flush or reposition between writing and reading one stream.
        if (!Flush() || std::fseek(m_file, 0, SEEK_SET) != 0) {
            return false;
        }
        std::vector<char> chunk(64 * 1024);
        std::size_t got = 0;
        // A file of 150000 bytes reaches the sink as 65536, 65536 and 18928 bytes. fread returns 0
        // both at the end and on an error; ferror below tells them apart.
        while ((got = std::fread(chunk.data(), 1, chunk.size(), m_file)) > 0) {
            sink(chunk.data(), got);
        }
        const bool ok = std::ferror(m_file) == 0;
        // A Write after reading needs a reposition in between, and this one puts it behind the
        // existing data even when reading stopped early.
        std::fseek(m_file, 0, SEEK_END);
        return ok;
    }
    // Returns an empty string on success, otherwise the reason. An existing file at the path is
    // replaced, unlike in Create.
    std::string CopyTo(const std::string& path) override
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            return std::error_code(errno, std::generic_category()).message();
        }
        bool written = true;
        const bool read = ReadAll(
            [&](const char* data, std::size_t size) { written = written && std::fwrite(data, 1, size, out) == size; });
        // Closed before the result is judged, since buffered data can still fail to reach the file
        // in fclose.
        const bool closed = std::fclose(out) == 0;
        return read && written && closed ? std::string() : std::string("The file could not be written.");
    }
    bool StillAt(const std::string& path) override { return path == m_path && m_file != nullptr; }

private:
    std::FILE* m_file;
    std::string m_path;
};

class CStdFileOutput final : public IFileOutput {
public:
    std::unique_ptr<IOutputFile> Create(const std::string& path) override
    {
        // The "x" makes fopen fail when the file exists, so its content is not truncated; the "+"
        // is needed because ReadAll reads through the same stream.
        std::FILE* file = std::fopen(path.c_str(), "wb+x");
        if (file == nullptr && errno == EINVAL) {
            // A C library without "x" (Windows' msvcrt): refuse a file that is there, then make it.
            if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
                std::fclose(existing);
                return nullptr;
            }
            file = std::fopen(path.c_str(), "wb+");
        }
        return file != nullptr ? std::make_unique<CStdOutputFile>(file, path) : nullptr;
    }
};

CNoHttpClient g_noHttpClient;
CNoProtector g_noProtector;
CNoDialogs g_noDialogs;
CStdFileOutput g_stdFileOutput;
std::atomic<IHttpClient*> g_httpClient {&g_noHttpClient};
std::atomic<ICredentialProtector*> g_protector {&g_noProtector};
std::atomic<IUpdateDialogs*> g_dialogs {&g_noDialogs};
std::atomic<IFileOutput*> g_fileOutput {&g_stdFileOutput};

} // namespace

IHttpClient& HttpClient()
{
    return *g_httpClient.load();
}
void SetHttpClient(IHttpClient* client)
{
    g_httpClient.store(client != nullptr ? client : &g_noHttpClient);
}

ICredentialProtector& CredentialProtector()
{
    return *g_protector.load();
}
void SetCredentialProtector(ICredentialProtector* protector)
{
    g_protector.store(protector != nullptr ? protector : &g_noProtector);
}

IUpdateDialogs& UpdateDialogs()
{
    return *g_dialogs.load();
}
void SetUpdateDialogs(IUpdateDialogs* dialogs)
{
    g_dialogs.store(dialogs != nullptr ? dialogs : &g_noDialogs);
}

IFileOutput& FileOutput()
{
    return *g_fileOutput.load();
}
void SetFileOutput(IFileOutput* output)
{
    g_fileOutput.store(output != nullptr ? output : &g_stdFileOutput);
}

} // namespace velquist
