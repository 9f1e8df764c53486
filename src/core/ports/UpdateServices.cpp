#include "ICredentialProtector.h"
#include "IFileOutput.h"
#include "IHttpClient.h"
#include "IUpdateDialogs.h"

#include <atomic>
#include <cstdio>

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

class CStdOutputFile final : public IOutputFile {
public:
    explicit CStdOutputFile(std::FILE* file) : m_file(file) { }
    CStdOutputFile(const CStdOutputFile&) = delete;
    CStdOutputFile& operator=(const CStdOutputFile&) = delete;
    ~CStdOutputFile() override { Close(); }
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

class CStdFileOutput final : public IFileOutput {
public:
    std::unique_ptr<IOutputFile> Create(const std::string& path) override
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        return file != nullptr ? std::make_unique<CStdOutputFile>(file) : nullptr;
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
