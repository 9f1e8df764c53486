#pragma once

#include "CFakeClock.h"
#include "CFakeFileInstaller.h"
#include "CFakeFileOutput.h"
#include "CFakeFileSystem.h"
#include "CFakeHelpFiles.h"
#include "CFakeHttpClient.h"
#include "CFakeInstanceChannel.h"
#include "CFakeLocalTime.h"
#include "CFakeNetworkState.h"
#include "CFakePowerEvents.h"
#include "CFakePowerOff.h"
#include "CFakeProcessFinder.h"
#include "CFakeProgramCopies.h"
#include "CFakeProgramLauncher.h"
#include "CFakeRegistryStore.h"
#include "CFakeStartupLog.h"
#include "CFakeSystemFacts.h"
#include "CFakeUpdateDialogs.h"
#include "ports/Services.h"

#include <string>
#include <vector>

namespace velquist {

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
    CFakeProgramCopies copies;
    CFakeProgramLauncher launcher;
    CFakeHelpFiles help;
    CFakeStartupLog startupLog;
    CFakeConsole console;
    CFakeInstanceChannel instance;
    CFakeSleepEvents sleepEvents;
    CFakeKeepAwake keepAwake;
    CFakeLocalTime localTime;

    CServices services {store,       files,      clock,     powerOff,    networkState, systemFacts, http,
                        credentials, fileOutput, installer, processes,   copies,       launcher,    help,
                        startupLog,  console,    instance,  sleepEvents, keepAwake,    localTime};
};

} // namespace velquist
