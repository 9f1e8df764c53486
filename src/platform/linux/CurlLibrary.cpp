#include "platform/linux/CurlLibrary.h"

#include <malloc.h>
#include <mutex>

namespace velquist {

// The GnuTLS build first: OpenSSL's libraries cannot be unloaded once mapped (they are linked "nodelete"), so
// with them a single update check would keep some megabytes for the rest of the run. Either builds the same
// API.
CurlApi::CurlApi() : library("libcurl", {"libcurl-gnutls.so.4", "libcurl.so.4"})
{
    library.Bind(global_init, "curl_global_init");
    library.Bind(global_cleanup, "curl_global_cleanup");
    library.Bind(easy_init, "curl_easy_init");
    library.Bind(easy_cleanup, "curl_easy_cleanup");
    library.Bind(easy_setopt, "curl_easy_setopt");
    library.Bind(easy_getinfo, "curl_easy_getinfo");
    library.Bind(easy_pause, "curl_easy_pause");
    library.Bind(easy_strerror, "curl_easy_strerror");
    library.Bind(multi_init, "curl_multi_init");
    library.Bind(multi_cleanup, "curl_multi_cleanup");
    library.Bind(multi_add_handle, "curl_multi_add_handle");
    library.Bind(multi_remove_handle, "curl_multi_remove_handle");
    library.Bind(multi_perform, "curl_multi_perform");
    library.Bind(multi_poll, "curl_multi_poll");
    library.Bind(multi_info_read, "curl_multi_info_read");
    library.Bind(slist_append, "curl_slist_append");
    library.Bind(slist_free_all, "curl_slist_free_all");
    if (library.Loaded()) {
        // libcurl starts libssh2, and libssh2 starts all of OpenSSL's crypto library (its configuration, engines
        // and algorithm tables), which is linked "nodelete" and would stay resident for the rest of the run. Only
        // http:// is ever spoken here: started first without its crypto part, libssh2 leaves OpenSSL alone, and
        // libcurl's own start then only counts one more user.
        constexpr int kLibssh2InitNoCrypto = 0x0001; // LIBSSH2_INIT_NO_CRYPTO
        int (*ssh2Init)(int) = nullptr;
        void (*ssh2Exit)() = nullptr;
        library.BindOptional(ssh2Init, "libssh2_init");
        library.BindOptional(ssh2Exit, "libssh2_exit");
        if (ssh2Init != nullptr && ssh2Exit != nullptr && ssh2Init(kLibssh2InitNoCrypto) == 0) {
            m_ssh2Exit = ssh2Exit;
        }
    }
    m_initialised = library.Loaded() && global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

CurlApi::~CurlApi()
{
    if (m_initialised) {
        global_cleanup();
    }
    if (m_ssh2Exit != nullptr) {
        m_ssh2Exit();
    }
}

std::shared_ptr<const CurlApi> LoadCurl(std::string* errorText)
{
    // Loading and the last release both happen under this lock, so global init and cleanup never overlap.
    static std::mutex mutex;
    static std::weak_ptr<const CurlApi> loaded;
    std::lock_guard lock(mutex);
    if (auto api = loaded.lock()) {
        return api;
    }
    auto* api = new CurlApi;
    if (!api->library.Loaded()) {
        if (errorText != nullptr) {
            *errorText = api->library.Error();
        }
        delete api;
        return nullptr;
    }
    std::shared_ptr<const CurlApi> shared(api, [](const CurlApi* unused) {
        std::lock_guard releaseLock(mutex);
        delete unused;
        // What the transfers used is free now: hand the pages back (those of a worker's arena too), so that the
        // program is as small after an update check as before it.
        ::malloc_trim(0);
    });
    loaded = shared;
    return shared;
}

} // namespace velquist
