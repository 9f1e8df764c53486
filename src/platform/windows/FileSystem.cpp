/*
 * Answers questions about files and folders with Win32 calls, taking and giving UTF-8 paths and
 * reporting failure as false, an empty optional or an empty string. Most functions stand alone,
 * but the private folder takes several: PrivateTempFolder gets the user's SID, has
 * CreatePrivateFolder make the folder with a matching access list, and hands out the path only
 * after IsPrivateFolder has read the owner and list back from the folder itself. No result is kept
 * between calls, so each call looks at the disk again.
 */
#include "FileSystem.h"

#include "WinHandles.h"
#include "WinText.h"

#include <windows.h>

#include <aclapi.h>
#include <memory>
#include <sddl.h>
#include <vector>

namespace velquist {

bool FileExists(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    // Opening with no sharing fails while another process holds the file open or runs it.
    HANDLE file
        = ::CreateFileW(Widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A folder ends here too, since CreateFileW opens one only with FILE_FLAG_BACKUP_SEMANTICS.
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // A device name such as NUL can be opened as well; only something on a disk counts as a file.
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK;
    ::CloseHandle(file);
    return regular;
}

bool DeleteFileAt(const std::string& path)
{
    return !path.empty() && ::DeleteFileW(Widen(path).c_str()) != FALSE;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::uintmax_t> FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (path.empty() || !::GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // The high half is widened before the shift, which would not fit in 32 bits: high 1 and low 5
    // give 4294967301.
    return (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string CurrentFolder()
{
    // Asked with no buffer, the call returns the size including the closing null; the second call
    // returns the length without it. A length of at least size therefore means that the folder
    // changed to a longer one in between, and the buffer holds no usable path.
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring folder(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    if (length == 0 || length >= size) {
        return {};
    }
    folder.resize(length);
    return Narrow(folder);
}

namespace {

// The SID of this process's user, as bytes; empty when it cannot be read.
std::vector<BYTE> CurrentUserSid()
{
    return TokenUserSid(::GetCurrentProcess());
}

// Creates folder with a protected access list that lets its owner, user, in and nobody else.
bool CreatePrivateFolder(const std::wstring& folder, PSID user)
{
    // ACCESS_ALLOWED_ACE already counts the first four bytes of the SID, so this is slightly more
    // than needed: a 28-byte SID gives 8 + 12 + 28 = 48 bytes.
    std::vector<BYTE> aclBuffer(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user));
    auto* acl = reinterpret_cast<PACL>(aclBuffer.data());
    SECURITY_DESCRIPTOR descriptor {};
    // The two inherit flags pass the user's entry on to files and folders made inside.
    // SE_DACL_PROTECTED keeps the parent folder's inheritable entries out of the list; without it
    // they could let others in.
    if (!::InitializeAcl(acl, static_cast<DWORD>(aclBuffer.size()), ACL_REVISION)
        || !::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                    user)
        || !::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
        || !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)
        || !::SetSecurityDescriptorOwner(&descriptor, user, FALSE)
        || !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return false;
    }
    SECURITY_ATTRIBUTES attributes {sizeof attributes, &descriptor, FALSE};
    return ::CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
}

} // namespace

bool IsPrivateFolder(const std::string& path)
{
    const std::vector<BYTE> userSid = CurrentUserSid();
    if (userSid.empty()) {
        return false;
    }
    const PSID user = const_cast<BYTE*>(userSid.data());
    // The folder itself, never what a junction or link in its place points to.
    const std::wstring wide = Widen(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
        || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return false;
    }
    // Only the right to read the security descriptor and attributes is asked for. The owner and
    // list are then read through this handle, so both belong to the same object.
    CHandle folder(::CreateFileW(wide.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (folder.get() == INVALID_HANDLE_VALUE) {
        return false;
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR rawDescriptor = nullptr;
    if (::GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                          nullptr, &dacl, nullptr, &rawDescriptor)
        != ERROR_SUCCESS) {
        return false;
    }
    // owner and dacl point into this block, so it must live until the loop below has finished; the
    // pointer frees it on every return.
    const std::unique_ptr<void, CLocalFreer> descriptor(rawDescriptor);
    // A missing access list would let everyone in; an entry that lets anyone else in is refused. The system
    // account, which can read every file anyway, may stay.
    if (owner == nullptr || !::EqualSid(owner, user) || dacl == nullptr) {
        return false;
    }
    BYTE systemBuffer[SECURITY_MAX_SID_SIZE] = {};
    DWORD systemSize = sizeof systemBuffer;
    const PSID system = systemBuffer;
    if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize)) {
        return false;
    }
    // An entry that denies only takes access away, so it may name anyone. An entry type other than
    // plain allow or deny is refused, because its SID may lie elsewhere. An empty list passes, as
    // it lets nobody in.
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry)) {
            return false;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            continue;
        }
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            return false;
        }
        // The SID is stored inside the entry itself, and SidStart is merely its first four bytes,
        // so its address is the address of the SID.
        const PSID grantee = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
        if (!::EqualSid(grantee, user) && !::EqualSid(grantee, system)) {
            return false;
        }
    }
    return true;
}

std::string PrivateTempFolder()
{
    // A folder of this user's own inside %TEMP%, which may be shared (a machine-wide TMP=C:\Temp): created with
    // an access list for this user alone, and checked before every use.
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    // When the buffer is too small the call returns the size it needs instead of a length, so a
    // larger value means that no path was written.
    if (length == 0 || length > MAX_PATH + 1) {
        return {};
    }
    std::wstring temp(buffer, length);
    if (temp.back() != L'\\' && temp.back() != L'/') {
        temp += L'\\';
    }
    std::vector<BYTE> userSid = CurrentUserSid();
    if (userSid.empty()) {
        return {};
    }
    const PSID user = userSid.data();
    const DWORD attributes = ::GetFileAttributesW(temp.c_str());
    // A missing temporary folder is made here with the same private access list. CreateDirectoryW
    // makes one level only, so a missing parent ends in an empty answer.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreatePrivateFolder(temp, user)) {
            return {};
        }
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {};
    }
    // The SID in the name gives each user a separate folder where several share one temporary
    // folder.
    const std::wstring folder = temp + L"velquist-" + SidText(user);
    CreatePrivateFolder(folder, user); // fails when it exists; the check decides
    if (!IsPrivateFolder(Narrow(folder))) {
        return {};
    }
    return Narrow(folder + L'\\');
}

std::string ProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A path that was cut fills the buffer and returns its full size, so only a smaller length
        // proves the path whole. The buffer doubles from 260 to 520 and on to 33280, the first
        // size past the limit below, where the search gives up.
        if (length < path.size()) {
            path.resize(length);
            return Narrow(path);
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

} // namespace velquist
