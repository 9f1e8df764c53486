/*
 * Works out the runtime folder and bus address of a user's session and fills in the two
 * environment variables that lack them. FindSessionPlaces only computes, preferring the values
 * handed to it; CompleteSessionEnvironment applies its answer to the process. The folder is
 * settled first because the bus socket is looked up inside it. SessionBusKey stands apart and
 * reduces an address to a comparable text.
 */
#include "SessionEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist {

namespace {

bool OwnedBy(const struct stat& info, uid_t uid)
{
    return info.st_uid == uid;
}

// D-Bus address values escape every byte but [-0-9A-Za-z_/.\*].
std::string EscapeAddressValue(const std::string& value)
{
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : value) {
        // Unsigned, so that bytes above 0x7f shift to a valid index: 0xc3 gives 12 and 3, written
        // "%c3". A signed char could index before the table.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'
            || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
        if (plain) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xf];
        }
    }
    return escaped;
}

} // namespace

SessionPlaces FindSessionPlaces(const char* runtimeDir, const char* busAddress, uid_t uid,
                                const std::string& userRunRoot)
{
    SessionPlaces places;
    struct stat info { };
    if (runtimeDir != nullptr && runtimeDir[0] != '\0') {
        places.runtimeDir = runtimeDir;
    } else {
        const std::string candidate = userRunRoot + "/" + std::to_string(uid);
        // lstat does not follow a link, so one placed at this name fails the folder test. The mask
        // 077 rejects a folder that grants group or others any access.
        if (::lstat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && OwnedBy(info, uid)
            && (info.st_mode & 077) == 0) {
            places.runtimeDir = candidate;
        }
    }
    if (busAddress != nullptr && busAddress[0] != '\0') {
        places.busAddress = busAddress;
    } else if (!places.runtimeDir.empty()) {
        const std::string socket = places.runtimeDir + "/bus";
        // The socket itself, wherever a link leads: the user's own.
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && OwnedBy(info, uid)) {
            places.busAddress = "unix:path=" + EscapeAddressValue(socket);
        }
    }
    return places;
}

void CompleteSessionEnvironment()
{
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const char* busAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const SessionPlaces places = FindSessionPlaces(runtimeDir, busAddress, ::getuid());
    // An empty variable counts as missing, as it does in FindSessionPlaces, so a value already set
    // is never overwritten.
    if ((runtimeDir == nullptr || runtimeDir[0] == '\0') && !places.runtimeDir.empty()) {
        ::setenv("XDG_RUNTIME_DIR", places.runtimeDir.c_str(), 1);
    }
    if ((busAddress == nullptr || busAddress[0] == '\0') && !places.busAddress.empty()) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", places.busAddress.c_str(), 1);
    }
}

std::string SessionBusKey(const std::string& address)
{
    // The first address of a list; of a unix path, the path alone.
    std::string first = address.substr(0, address.find(';'));
    if (first.rfind("unix:path=", 0) == 0) {
        // "unix:path=/run/user/1000/bus,guid=ab" becomes "unix:path=/run/user/1000/bus". Without a
        // comma, find gives npos and min keeps the full length. Addresses of other kinds keep
        // their keys.
        first.resize(std::min(first.size(), first.find(',')));
    }
    return first;
}

} // namespace velquist
