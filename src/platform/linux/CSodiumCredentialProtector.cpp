#include "CSodiumCredentialProtector.h"

#include "update/Base64.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist {

namespace {

constexpr unsigned char kFormatVersion = 1;
constexpr std::size_t kHeaderSize = 1 + crypto_secretbox_NONCEBYTES;
constexpr const char* kKeyFileName = "credential.key";
constexpr const char* kMarkerFileName = "credential.keyring";

const SecretSchema kKeySchema
    = {"org.brellik.Velquist.CredentialKey",
       SECRET_SCHEMA_NONE,
       {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
       0,
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       nullptr};

bool InitSodium()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

bool PrivateMode(const struct stat& info)
{
    return info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The key folder, made 0700 when missing; false when it is not a private folder of ours.
bool EnsurePrivateFolder(const std::string& folder, bool create)
{
    if (create) {
        // Missing ancestors are made private too; existing ones are left as they are.
        for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
            ::mkdir(folder.substr(0, at).c_str(), 0700);
            if (at == std::string::npos) {
                break;
            }
        }
    }
    struct stat info { };
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && PrivateMode(info);
}

bool Exists(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool ReadKeyFile(const std::string& folder, CSodiumCredentialProtector::Key& key)
{
    if (!EnsurePrivateFolder(folder, false)) {
        return false;
    }
    const std::string path = folder + "/" + kKeyFileName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info { };
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && PrivateMode(info)
        && info.st_size == static_cast<off_t>(key.size());
    if (ok) {
        ok = ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    }
    ::close(fd);
    return ok;
}

// Makes a new key file, or reads the one another process made a moment ago.
bool CreateKeyFile(const std::string& folder, CSodiumCredentialProtector::Key& key)
{
    if (!EnsurePrivateFolder(folder, true)) {
        return false;
    }
    const std::string path = folder + "/" + kKeyFileName;
    // A name of its own: two processes making the key at once never write into each other's file.
    std::string staging = path + ".new-XXXXXX";
    const int fd = ::mkostemp(staging.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    randombytes_buf(key.data(), key.size());
    const bool written = ::fchmod(fd, 0600) == 0
        && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link() never replaces: when another process linked its key first, that key wins and this one is dropped.
    const bool linked = written && ::link(staging.c_str(), path.c_str()) == 0;
    ::unlink(staging.c_str());
    if (linked) {
        return true;
    }
    sodium_memzero(key.data(), key.size());
    return ReadKeyFile(folder, key);
}

void WriteMarker(const std::string& folder)
{
    if (!EnsurePrivateFolder(folder, true)) {
        return;
    }
    const std::string path = folder + "/" + kMarkerFileName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        static const char kText[] = "The proxy credentials key of Velquist is kept in the Secret Service.\n";
        [[maybe_unused]] const ssize_t n = ::write(fd, kText, sizeof kText - 1);
        ::close(fd);
    }
}

enum class KeyringAnswer {
    Found,
    NotFound, // the service answered and holds no key
    Locked, // it holds a key in a locked collection
    NoService, // no Secret Service could be reached
    Failed, // it was reached but did not answer as asked
};

struct GErrorHolder {
    GError* error = nullptr;
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder&) = delete;
    GErrorHolder& operator=(const GErrorHolder&) = delete;
    ~GErrorHolder() { g_clear_error(&error); }
};

GHashTable* KeyAttributes()
{
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("purpose"), const_cast<char*>("proxy-credentials"));
    return attributes;
}

bool KeyFromSecret(SecretValue* value, CSodiumCredentialProtector::Key& key)
{
    if (value == nullptr) {
        return false;
    }
    gsize length = 0;
    const gchar* text = secret_value_get(value, &length);
    const auto bytes = DecodeBase64(std::string_view(text, length));
    if (!bytes || bytes->size() != key.size()) {
        return false;
    }
    std::memcpy(key.data(), bytes->data(), key.size());
    return true;
}

// Looks the key up without unlocking anything; when none exists and create is set, stores a new one in the
// default collection if that is unlocked (NotFound when it is not).
KeyringAnswer KeyFromSecretService(CSodiumCredentialProtector::Key& key, bool create)
{
    GErrorHolder error;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.error);
    if (service == nullptr) {
        return KeyringAnswer::NoService;
    }
    GHashTable* attributes = KeyAttributes();
    GList* items
        = secret_service_search_sync(service, &kKeySchema, attributes, SECRET_SEARCH_ALL, nullptr, &error.error);
    KeyringAnswer answer = error.error != nullptr ? KeyringAnswer::Failed : KeyringAnswer::NotFound;
    for (GList* node = items; node != nullptr && answer != KeyringAnswer::Found; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item)) {
            answer = KeyringAnswer::Locked;
            continue;
        }
        GErrorHolder loadError;
        if (!secret_item_load_secret_sync(item, nullptr, &loadError.error)) {
            answer = KeyringAnswer::Failed;
            continue;
        }
        SecretValue* value = secret_item_get_secret(item);
        answer = KeyFromSecret(value, key) ? KeyringAnswer::Found : KeyringAnswer::Failed;
        if (value != nullptr) {
            secret_value_unref(value);
        }
    }
    g_list_free_full(items, g_object_unref);

    if (answer == KeyringAnswer::NotFound && create) {
        GErrorHolder aliasError;
        SecretCollection* collection = secret_collection_for_alias_sync(
            service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &aliasError.error);
        const bool usable = collection != nullptr && !secret_collection_get_locked(collection);
        if (collection != nullptr) {
            g_object_unref(collection);
        }
        if (usable) {
            randombytes_buf(key.data(), key.size());
            const std::string text
                = EncodeBase64(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
            SecretValue* value = secret_value_new(text.c_str(), static_cast<gssize>(text.size()), "text/plain");
            GErrorHolder storeError;
            const gboolean stored
                = secret_service_store_sync(service, &kKeySchema, attributes, SECRET_COLLECTION_DEFAULT,
                                            "Velquist proxy credentials key", value, nullptr, &storeError.error);
            secret_value_unref(value);
            answer = stored ? KeyringAnswer::Found : KeyringAnswer::Failed;
        }
    }
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return answer;
}

} // namespace

CSodiumCredentialProtector::CSodiumCredentialProtector(Settings settings) : m_settings(std::move(settings))
{
    if (m_settings.keyFolder.empty()) {
        m_settings.keyFolder = DefaultKeyFolder();
    }
}

CSodiumCredentialProtector::CSodiumCredentialProtector(const Key& key)
    : m_haveKey(true), m_place(KeyPlace::Fixed), m_key(key)
{
}

CSodiumCredentialProtector::~CSodiumCredentialProtector()
{
    sodium_memzero(m_key.data(), m_key.size());
}

std::string CSodiumCredentialProtector::DefaultKeyFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/velquist";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/velquist";
}

CSodiumCredentialProtector::KeyPlace CSodiumCredentialProtector::Place()
{
    std::lock_guard lock(m_mutex);
    return m_place;
}

bool CSodiumCredentialProtector::LoadKey()
{
    if (m_haveKey) {
        return true;
    }
    const std::string& folder = m_settings.keyFolder;
    Key key {};
    KeyPlace place = KeyPlace::None;
    if (Exists(folder + "/" + kKeyFileName)) {
        place = ReadKeyFile(folder, key) ? KeyPlace::KeyFile : KeyPlace::None;
    } else if (Exists(folder + "/" + kMarkerFileName)) {
        // The key was made in the keyring: nothing else may stand in for it.
        if (m_settings.useSecretService && KeyFromSecretService(key, false) == KeyringAnswer::Found) {
            place = KeyPlace::SecretService;
        }
    } else {
        KeyringAnswer answer = KeyringAnswer::NoService;
        if (m_settings.useSecretService) {
            answer = KeyFromSecretService(key, true);
        }
        if (answer == KeyringAnswer::Found) {
            WriteMarker(folder);
            place = KeyPlace::SecretService;
        } else if (answer == KeyringAnswer::NotFound || answer == KeyringAnswer::NoService) {
            place = CreateKeyFile(folder, key) ? KeyPlace::KeyFile : KeyPlace::None;
        }
    }
    if (place == KeyPlace::None) {
        sodium_memzero(key.data(), key.size());
        return false;
    }
    m_key = key;
    sodium_memzero(key.data(), key.size());
    m_place = place;
    m_haveKey = true;
    return true;
}

ICredentialProtector::Result CSodiumCredentialProtector::Protect(std::string_view plain)
{
    std::lock_guard lock(m_mutex);
    if (!InitSodium() || !LoadKey()) {
        return {Status::KeyUnavailable, {}};
    }
    std::string out(kHeaderSize + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = kFormatVersion;
    randombytes_buf(bytes + 1, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes + kHeaderSize, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          bytes + 1, m_key.data());
    return {Status::Ok, std::move(out)};
}

ICredentialProtector::Result CSodiumCredentialProtector::Unprotect(std::string_view protectedBytes)
{
    if (protectedBytes.size() < kHeaderSize + crypto_secretbox_MACBYTES
        || static_cast<unsigned char>(protectedBytes[0]) != kFormatVersion) {
        return {Status::Invalid, {}};
    }
    std::lock_guard lock(m_mutex);
    if (!InitSodium() || !LoadKey()) {
        return {Status::KeyUnavailable, {}};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(protectedBytes.data());
    const std::size_t cipherLength = protectedBytes.size() - kHeaderSize;
    std::string plain(cipherLength - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes + kHeaderSize, cipherLength,
                                   bytes + 1, m_key.data())
        != 0) {
        return {Status::Invalid, {}};
    }
    return {Status::Ok, std::move(plain)};
}

} // namespace velquist
