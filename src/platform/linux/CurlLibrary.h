#pragma once

#include "platform/linux/SharedLibrary.h"

#include <curl/curl.h>
#include <memory>
#include <string>

namespace velquist {

// The functions of libcurl that the HTTP client uses, loaded when the first request opens. The library stays
// loaded while anyone holds the object and is unloaded after the last request ends.
struct CurlApi {
    CurlApi();
    CurlApi(const CurlApi&) = delete;
    CurlApi& operator=(const CurlApi&) = delete;
    ~CurlApi();

    CSharedLibrary library;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_pause) easy_pause = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;

private:
    bool m_initialised = false;
    // libssh2, which libcurl brings along, when it was started here before libcurl started it.
    void (*m_ssh2Exit)() = nullptr;
};

// The loaded libcurl, shared by every open request; null with *errorText set when it cannot be loaded.
std::shared_ptr<const CurlApi> LoadCurl(std::string* errorText);

} // namespace velquist
