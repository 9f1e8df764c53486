/*
 * Encrypts and decrypts byte strings with one symmetric key, fetched on first use and then kept in
 * memory. Protect and Unprotect take the mutex and call LoadKey, which reads a key file, or asks
 * the Secret Service when a marker file points there, or makes a new key when neither file exists.
 * The files left on disk steer later runs to the same place. Protected data is a version byte, a
 * random nonce and the authenticated ciphertext. libsecret is loaded at run time, and only once
 * the keyring is tried.
 */
#include "CSodiumCredentialProtector.h"

#include "base/Base64.h"
#include "platform/linux/SharedLibrary.h"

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
// The version byte and the 24-byte nonce make 25 bytes in front of the ciphertext.
constexpr std::size_t kHeaderSize = 1 + crypto_secretbox_NONCEBYTES;
constexpr const char* kKeyFileName = "credential.key";
constexpr const char* kMarkerFileName = "credential.keyring";

// With no flags set, libsecret matches the schema name as well as the attributes, so items of
// other schemas are not found. The null name ends the attribute list.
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
    // sodium_init gives 0 the first time and 1 when it was already done; only -1 is a failure. The
    // static runs it once, even with several threads.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

bool PrivateMode(const struct stat& info)
{
    // 077 covers the group and other bits: 0600 and 0700 pass, while 0640 leaves 040 and is
    // refused.
    return info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The key folder, made 0700 when missing; false when it is not a private folder of ours.
bool EnsurePrivateFolder(const std::string& folder, bool create)
{
    // For "/a/b/c" this makes "/a", "/a/b" and then the whole path; the search starts at 1 to skip
    // the root slash. The results of mkdir are ignored because an existing folder is the normal
    // case, and the check below decides.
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
    // lstat does not follow a link, so a symlink in the folder's place fails the directory test.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && PrivateMode(info);
}

bool Exists(const std::string& path)
{
    struct stat info { };
    // Only ENOENT counts as absent. A path that cannot be examined, for lack of permission say,
    // counts as present, which keeps LoadKey from making a new key beside one it cannot see.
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
    // Type, owner, mode and size are tested on the open descriptor, so the file tested is the very
    // one read. The size must match exactly: a truncated key file is refused.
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
    // Replaces the X's in staging itself, so the string holds the real name for link and unlink
    // afterwards.
    const int fd = ::mkostemp(staging.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    randombytes_buf(key.data(), key.size());
    // The data is synced before link gives it the final name, so a crash should not leave that
    // name on an incomplete key.
    const bool written = ::fchmod(fd, 0600) == 0
        && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link() never replaces: when another process linked its key first, that key wins and this one is dropped.
    const bool linked = written && ::link(staging.c_str(), path.c_str()) == 0;
    ::unlink(staging.c_str());
    if (linked) {
        return true;
    }
    // The key generated here was not stored, so it must not be used. If another process won, its
    // file is read; if the write failed and there is no file, the read fails too.
    sodium_memzero(key.data(), key.size());
    return ReadKeyFile(folder, key);
}

// LoadKey tests only that the marker exists; the text is for a person who opens it. A failure is
// not reported: with neither marker nor key file, the next run searches the keyring again and can
// still find the key.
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

// LoadKey falls back to a key file only on NotFound and NoService. Locked and Failed mean a key
// may exist, and a second one could not decrypt what the first protected.
enum class KeyringAnswer {
    Found,
    NotFound, // the service answered and holds no key
    Locked, // it holds a key in a locked collection
    NoService, // no Secret Service could be reached
    Failed, // it was reached but did not answer as asked
};

// libsecret and the GLib functions that go with it, loaded the first time a key is looked for. It stays
// loaded: GLib's type system cannot take back the types it registers.
struct SecretApi {
    SecretApi() : library("libsecret", {"libsecret-1.so.0"})
    {
        library.Bind(service_get_sync, "secret_service_get_sync");
        library.Bind(service_search_sync, "secret_service_search_sync");
        library.Bind(service_store_sync, "secret_service_store_sync");
        library.Bind(service_disconnect, "secret_service_disconnect");
        library.Bind(item_get_locked, "secret_item_get_locked");
        library.Bind(item_load_secret_sync, "secret_item_load_secret_sync");
        library.Bind(item_get_secret, "secret_item_get_secret");
        library.Bind(collection_for_alias_sync, "secret_collection_for_alias_sync");
        library.Bind(collection_get_locked, "secret_collection_get_locked");
        library.Bind(value_new, "secret_value_new");
        library.Bind(value_get, "secret_value_get");
        library.Bind(value_unref, "secret_value_unref");
        library.Bind(clear_error, "g_clear_error");
        library.Bind(hash_table_new, "g_hash_table_new");
        library.Bind(hash_table_insert, "g_hash_table_insert");
        library.Bind(hash_table_unref, "g_hash_table_unref");
        library.Bind(str_hash, "g_str_hash");
        library.Bind(str_equal, "g_str_equal");
        library.Bind(list_free_full, "g_list_free_full");
        library.Bind(object_unref, "g_object_unref");
        library.KeepLoaded();
    }

    CSharedLibrary library;
    // decltype takes just the type from the header, so these pointers create no link-time need for
    // the library.
    decltype(&::secret_service_get_sync) service_get_sync = nullptr;
    decltype(&::secret_service_search_sync) service_search_sync = nullptr;
    decltype(&::secret_service_store_sync) service_store_sync = nullptr;
    decltype(&::secret_service_disconnect) service_disconnect = nullptr;
    decltype(&::secret_item_get_locked) item_get_locked = nullptr;
    decltype(&::secret_item_load_secret_sync) item_load_secret_sync = nullptr;
    decltype(&::secret_item_get_secret) item_get_secret = nullptr;
    decltype(&::secret_collection_for_alias_sync) collection_for_alias_sync = nullptr;
    decltype(&::secret_collection_get_locked) collection_get_locked = nullptr;
    decltype(&::secret_value_new) value_new = nullptr;
    decltype(&::secret_value_get) value_get = nullptr;
    decltype(&::secret_value_unref) value_unref = nullptr;
    decltype(&::g_clear_error) clear_error = nullptr;
    decltype(&::g_hash_table_new) hash_table_new = nullptr;
    decltype(&::g_hash_table_insert) hash_table_insert = nullptr;
    decltype(&::g_hash_table_unref) hash_table_unref = nullptr;
    decltype(&::g_str_hash) str_hash = nullptr;
    decltype(&::g_str_equal) str_equal = nullptr;
    decltype(&::g_list_free_full) list_free_full = nullptr;
    decltype(&::g_object_unref) object_unref = nullptr;
};

// The loaded library, or null when it is not installed: then no Secret Service can be reached.
const SecretApi* Secret()
{
    // Built on the first call and kept, so a failed load is remembered as well and not tried
    // again.
    static const SecretApi api;
    return api.library.Loaded() ? &api : nullptr;
}

// Frees a GError on every way out of its scope. Copying is barred because two holders would free
// the same error; clearing a null one does nothing.
struct GErrorHolder {
    explicit GErrorHolder(const SecretApi& api) : m_api(api) { }
    GErrorHolder(const GErrorHolder&) = delete;
    GErrorHolder& operator=(const GErrorHolder&) = delete;
    ~GErrorHolder() { m_api.clear_error(&error); }

    GError* error = nullptr;

private:
    const SecretApi& m_api;
};

// The table is made without free functions and does not own its strings, so literals can go in.
// The same attributes serve the search and the store, which is how a stored key is found again.
// The caller releases the table.
GHashTable* KeyAttributes(const SecretApi& api)
{
    GHashTable* attributes = api.hash_table_new(api.str_hash, api.str_equal);
    api.hash_table_insert(attributes, const_cast<char*>("purpose"), const_cast<char*>("proxy-credentials"));
    return attributes;
}

// The secret is the key as Base64 text, 44 characters for 32 bytes. Text that does not decode, or
// decodes to another size, is refused and leaves key untouched. The text belongs to value, so the
// bytes are copied out before the caller releases it.
bool KeyFromSecret(const SecretApi& api, SecretValue* value, CSodiumCredentialProtector::Key& key)
{
    if (value == nullptr) {
        return false;
    }
    gsize length = 0;
    const gchar* text = api.value_get(value, &length);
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
    const SecretApi* loaded = Secret();
    if (loaded == nullptr) {
        return KeyringAnswer::NoService;
    }
    const SecretApi& api = *loaded;
    GErrorHolder error(api);
    SecretService* service = api.service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.error);
    if (service == nullptr) {
        return KeyringAnswer::NoService;
    }
    GHashTable* attributes = KeyAttributes(api);
    // Asks for all matches, not just the first, and without the unlock flag, so the user is not
    // prompted and locked items are still listed.
    GList* items = api.service_search_sync(service, &kKeySchema, attributes, SECRET_SEARCH_ALL, nullptr, &error.error);
    KeyringAnswer answer = error.error != nullptr ? KeyringAnswer::Failed : KeyringAnswer::NotFound;
    // Ends at the first usable key. Until then the latest item decides: a locked item followed by
    // a readable one gives Found, a failed one followed by a locked one gives Locked.
    for (GList* node = items; node != nullptr && answer != KeyringAnswer::Found; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (api.item_get_locked(item)) {
            answer = KeyringAnswer::Locked;
            continue;
        }
        GErrorHolder loadError(api);
        if (!api.item_load_secret_sync(item, nullptr, &loadError.error)) {
            answer = KeyringAnswer::Failed;
            continue;
        }
        SecretValue* value = api.item_get_secret(item);
        answer = KeyFromSecret(api, value, key) ? KeyringAnswer::Found : KeyringAnswer::Failed;
        // The item handed out a reference of its own, which must be given back.
        if (value != nullptr) {
            api.value_unref(value);
        }
    }
    // Frees the list and drops the reference held on each item.
    api.list_free_full(items, api.object_unref);

    // Locked or Failed must not lead here: a key may already be there, and a new one would compete
    // with it.
    if (answer == KeyringAnswer::NotFound && create) {
        GErrorHolder aliasError(api);
        SecretCollection* collection = api.collection_for_alias_sync(
            service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &aliasError.error);
        // A locked or missing default collection leaves the answer at NotFound, and LoadKey then
        // makes a key file.
        const bool usable = collection != nullptr && !api.collection_get_locked(collection);
        if (collection != nullptr) {
            api.object_unref(collection);
        }
        if (usable) {
            randombytes_buf(key.data(), key.size());
            const std::string text
                = EncodeBase64(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
            SecretValue* value = api.value_new(text.c_str(), static_cast<gssize>(text.size()), "text/plain");
            GErrorHolder storeError(api);
            // On failure the new key is still in the buffer, but the answer is Failed and LoadKey
            // wipes it.
            const gboolean stored
                = api.service_store_sync(service, &kKeySchema, attributes, SECRET_COLLECTION_DEFAULT,
                                         "Velquist proxy credentials key", value, nullptr, &storeError.error);
            api.value_unref(value);
            answer = stored ? KeyringAnswer::Found : KeyringAnswer::Failed;
        }
    }
    api.hash_table_unref(attributes);
    api.object_unref(service);
    // The key is looked up once and kept: drop libsecret's shared connection rather than hold on to a bus.
    api.service_disconnect();
    return answer;
}

} // namespace

CSodiumCredentialProtector::CSodiumCredentialProtector(Settings settings) : m_settings(std::move(settings))
{
    if (m_settings.keyFolder.empty()) {
        m_settings.keyFolder = DefaultKeyFolder();
    }
}

// With m_haveKey already set, LoadKey returns at once, so neither the disk nor the keyring is
// touched.
CSodiumCredentialProtector::CSodiumCredentialProtector(const Key& key)
    : m_haveKey(true), m_place(KeyPlace::Fixed), m_key(key)
{
}

CSodiumCredentialProtector::~CSodiumCredentialProtector()
{
    // Unlike a plain memset, this wipe is not optimised away although the memory is not read
    // again.
    sodium_memzero(m_key.data(), m_key.size());
}

std::string CSodiumCredentialProtector::DefaultKeyFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored in favour of HOME; "/data" gives "/data/velquist".
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/velquist";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/velquist";
}

CSodiumCredentialProtector::KeyPlace CSodiumCredentialProtector::Place()
{
    // LoadKey changes m_place under this same mutex, from whichever thread first needs the key.
    std::lock_guard lock(m_mutex);
    return m_place;
}

// The caller must hold m_mutex. A success is kept for the life of the object; a failure is not
// remembered, so the next call tries again, for instance after the keyring was unlocked.
bool CSodiumCredentialProtector::LoadKey()
{
    if (m_haveKey) {
        return true;
    }
    const std::string& folder = m_settings.keyFolder;
    Key key {};
    KeyPlace place = KeyPlace::None;
    // An existing key file settles the matter even when it cannot be read: the result is then a
    // failure, not a new key, since a new one could not open data protected earlier.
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
            // Steers later runs to the keyring, so that they fail while it is out of reach instead
            // of making a key file.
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
    // The work is done on a local copy, so the members change only once a complete key is at hand.
    // The copy is wiped on both ways out.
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
    // Room for header, authentication tag and text: 10 plain bytes give 25 + 16 + 10 = 51.
    std::string out(kHeaderSize + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = kFormatVersion;
    // A fresh nonce for each call, as secretbox must not see the same nonce twice with one key. It
    // also makes equal texts come out different. It is not secret and travels in the header.
    randombytes_buf(bytes + 1, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes + kHeaderSize, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          bytes + 1, m_key.data());
    return {Status::Ok, std::move(out)};
}

ICredentialProtector::Result CSodiumCredentialProtector::Unprotect(std::string_view protectedBytes)
{
    // The least valid size is 25 + 16 = 41 bytes, which is an empty text. Testing it first keeps
    // the read of byte 0 and the subtractions below in range, and malformed input is turned away
    // before a key is looked for or made.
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
    // For 51 bytes the ciphertext with its tag is 26 long, which leaves 10 for the text.
    std::string plain(cipherLength - crypto_secretbox_MACBYTES, '\0');
    // Checks the tag before decrypting, so a wrong key or altered ciphertext ends as Invalid and
    // not as garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes + kHeaderSize, cipherLength,
                                   bytes + 1, m_key.data())
        != 0) {
        return {Status::Invalid, {}};
    }
    return {Status::Ok, std::move(plain)};
}

} // namespace velquist
