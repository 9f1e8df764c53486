#pragma once

#include <string>
#include <sys/types.h>

namespace velquist {

// Where the user's session keeps its runtime folder and bus when the environment does not say (a cron job,
// "sudo -u"): the folder userRunRoot/<uid> (as pam_systemd makes it: the user's own, 0700), and the socket "bus"
// in the runtime folder. Each is empty when not found, and only what the user owns is taken.
struct SessionPlaces {
    std::string runtimeDir;
    std::string busAddress; // "unix:path=..."
};
SessionPlaces FindSessionPlaces(const char* runtimeDir, const char* busAddress, uid_t uid,
                                const std::string& userRunRoot = "/run/user");

// Sets XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS where they are missing and the session's are found, so
// that a command from outside the session reaches the copy that runs in it. Call before any thread or bus.
void CompleteSessionEnvironment();

// The session bus a lock and a name belong to, the same text however the address was given: the address
// without its guid and other keys after the path.
std::string SessionBusKey(const std::string& address);

} // namespace velquist
