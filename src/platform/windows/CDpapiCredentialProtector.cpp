/*
 * Encrypts and decrypts byte strings with DPAPI: the input blob borrows the caller's bytes, and
 * the blob the system allocates for the answer is copied into a string, wiped and freed.
 */
#include "CDpapiCredentialProtector.h"

#include <windows.h>
#include <wincrypt.h>

namespace velquist {

namespace {

DATA_BLOB BlobOf(std::string_view bytes)
{
    DATA_BLOB blob {};
    blob.cbData = static_cast<DWORD>(bytes.size());
    // The cast only satisfies DATA_BLOB's non-const pointer; the bytes must outlive the blob.
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

std::string TakeBlob(DATA_BLOB& blob)
{
    // Copied before the wipe, which clears the system's buffer ahead of LocalFree.
    std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    ::SecureZeroMemory(blob.pbData, blob.cbData);
    ::LocalFree(blob.pbData);
    return bytes;
}

} // namespace

ICredentialProtector::Result CDpapiCredentialProtector::Protect(std::string_view plain)
{
    DATA_BLOB in = BlobOf(plain);
    DATA_BLOB out {};
    if (!::CryptProtectData(&in, L"Velquist", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return {Status::KeyUnavailable, {}};
    }
    return {Status::Ok, TakeBlob(out)};
}

ICredentialProtector::Result CDpapiCredentialProtector::Unprotect(std::string_view protectedBytes)
{
    // Empty input is refused without asking the system.
    if (protectedBytes.empty()) {
        return {Status::Invalid, {}};
    }
    DATA_BLOB in = BlobOf(protectedBytes);
    DATA_BLOB out {};
    // Every failure to decrypt, whatever its cause, becomes Invalid.
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return {Status::Invalid, {}};
    }
    return {Status::Ok, TakeBlob(out)};
}

} // namespace velquist
