#pragma once

#include "CFakeFileInstaller.h"
#include "CFakeFileOutput.h"
#include "CFakeGuiThread.h"
#include "CFakeHttpClient.h"
#include "CFakeMessageBox.h"
#include "CFakeNetworkState.h"
#include "CFakeProgramLauncher.h"
#include "CFakeRegistryStore.h"
#include "CFakeUpdateDialogs.h"
#include "update/CInternetUpdate.h"

namespace velquist {

// Every fake the web update works with, and the ports and views made of them. The constructing thread is
// the GUI thread.
struct CFakeUpdateServices {
    CFakeRegistryStore store;
    CFakeMessageBox boxes;
    CFakeUpdateDialogs dialogs;
    CFakeCredentialProtector protector;
    CFakeHttpClient http;
    CFakeFileOutput fileOutput;
    CFakeFileInstaller installer;
    CFakeProgramLauncher launcher;
    CFakeNetworkState network;
    CFakeGuiThread gui;

    UpdatePorts Ports() { return {store, http, protector, fileOutput, installer, launcher, network}; }
    UpdateViews Views() { return {gui, boxes, dialogs}; }
};

} // namespace velquist
