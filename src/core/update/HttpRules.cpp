/*
 * Checks the host and object name of a request against the permitted characters before it is
 * opened. CheckHttpRequest runs both tests, host first, and returns the text for the first that
 * fails; with both wrong, only the host is reported.
 */
#include "HttpRules.h"

#include "HttpTexts.h"

#include <algorithm>

namespace velquist {

bool ValidHost(const std::string& host)
{
    // Only the characters are tested, not the form: "a:b:c" passes.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == ':' || c == '[' || c == ']' || c == '_';
    });
}

bool ValidObjectName(const std::string& name)
{
    return !name.empty() && name.front() == '/' && std::all_of(name.begin(), name.end(), [](char c) {
        // Bytes 0x21 to 0x7E pass, so spaces, line breaks and non-ASCII bytes are refused; the
        // cast keeps bytes from 0x80 up from comparing as negative numbers.
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F && c != '#' && c != '?';
    });
}

std::string CheckHttpRequest(const HttpRequestOptions& options)
{
    if (!ValidHost(options.host)) {
        return kHttpBadHostText;
    }
    if (!ValidObjectName(options.objectName)) {
        return kHttpBadObjectNameText;
    }
    return {};
}

} // namespace velquist
