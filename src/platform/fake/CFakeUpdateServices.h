#pragma once

#include "CFakeDiskFileSystem.h"
#include "CFakeFileInstaller.h"
#include "CFakeFileOutput.h"
#include "CFakeGuiThread.h"
#include "CFakeHttpClient.h"
#include "CFakeMessageBox.h"
#include "CFakeNetworkState.h"
#include "CFakeProgramLauncher.h"
#include "CFakeRegistryStore.h"
#include "CFakeUpdateDialogs.h"
#include "settings/CUtilityClass.h"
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
    CFakeDiskFileSystem fileSystem;
    CFakeProgramLauncher launcher;
    CFakeNetworkState network;
    CFakeGuiThread gui;
    CUtilityClass utility;

    UpdatePorts Ports() { return {store, http, protector, fileOutput, installer, launcher, network, fileSystem}; }
    UpdateViews Views() { return {gui, boxes, dialogs}; }
};

} // namespace velquist
