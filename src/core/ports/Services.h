#pragma once

namespace velquist {

class IClock;
class IConsole;
class IInstanceChannel;
class ICredentialProtector;
class IFileInstaller;
class IFileOutput;
class IFileSystem;
class IHelpFiles;
class IHttpClient;
class IKeepAwake;
class ILocalTime;
class INetworkState;
class IPowerOff;
class IProcessFinder;
class IProgramCopies;
class IProgramLauncher;
class IRegistryStore;
class ISleepEvents;
class IStartupLog;
class ISystemFacts;

// What the platform gives the core: one implementation of each port, created and owned by the platform's
// assembly point (platform/<os>/) and handed to the core's constructors. Tests build one from the fakes
// (platform/fake/CFakeServices.h). The windows' own services (message boxes, tray icon, update dialogs)
// come from the front end through the view interfaces, not from here.
//
// Every member refers to an object that outlives the core objects it is handed to.
struct CServices {
    IRegistryStore& store;
    IFileSystem& files;
    IClock& clock;
    IPowerOff& powerOff;
    INetworkState& networkState;
    ISystemFacts& systemFacts;
    IHttpClient& http;
    ICredentialProtector& credentials;
    IFileOutput& fileOutput;
    IFileInstaller& installer;
    IProcessFinder& processes;
    IProgramCopies& copies;
    IProgramLauncher& launcher;
    IHelpFiles& help;
    IStartupLog& startupLog;
    IConsole& console;
    IInstanceChannel& instance;
    ISleepEvents& sleepEvents;
    IKeepAwake& keepAwake;
    const ILocalTime& localTime;
};

} // namespace velquist
