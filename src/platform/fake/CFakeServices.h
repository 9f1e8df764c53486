#pragma once

#include "CFakeClock.h"
#include "CFakeFileInstaller.h"
#include "CFakeFileOutput.h"
#include "CFakeFileSystem.h"
#include "CFakeHttpClient.h"
#include "CFakeInstanceChannel.h"
#include "CFakeNetworkState.h"
#include "CFakePowerEvents.h"
#include "CFakePowerOff.h"
#include "CFakeProcessFinder.h"
#include "CFakeProgramLauncher.h"
#include "CFakeRegistryStore.h"
#include "CFakeSystemFacts.h"
#include "CFakeUpdateDialogs.h"
#include "ports/IStartupLog.h"
#include "ports/Services.h"

#include <string>
#include <vector>

namespace velquist {

// Records the folders the start-up log was asked to go to; writes nothing.
class CFakeStartupLog final : public IStartupLog {
public:
    std::ostream* StartDiagnosticLog(const std::string& tempFolder) override
    {
        m_folders.push_back(tempFolder);
        return nullptr;
    }
    std::vector<std::string> m_folders;
};

// The one set of fakes the tests build the core's services from; every member is public for the test to
// script and inspect. Services() names each of them, so no code under test can reach anything real.
struct CFakeServices {
    CFakeRegistryStore store;
    CFakeFileSystem files;
    CFakeClock clock;
    CFakePowerOff powerOff;
    CFakeNetworkState networkState;
    CFakeSystemFacts systemFacts;
    CFakeHttpClient http;
    CFakeCredentialProtector credentials;
    CFakeFileOutput fileOutput;
    CFakeFileInstaller installer;
    CFakeProcessFinder processes;
    CFakeProgramLauncher launcher;
    CFakeStartupLog startupLog;
    CFakeConsole console;
    CFakeInstanceChannel instance;
    CFakeSleepEvents sleepEvents;
    CFakeKeepAwake keepAwake;

    CServices services {store,      files,       clock,      powerOff,    networkState, systemFacts,
                        http,       credentials, fileOutput, installer,   processes,    launcher,
                        startupLog, console,     instance,   sleepEvents, keepAwake};
};

} // namespace velquist
