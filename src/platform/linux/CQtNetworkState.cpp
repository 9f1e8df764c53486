#include "CQtNetworkState.h"

#include "platform/linux/SharedLibrary.h"

#include <QNetworkInformation>

namespace velquist {

namespace {

// Qt Network is opened only when the update check first asks, so that a start does not map it with its
// dependencies (Kerberos, libproxy). The three functions are found by their C++ names, which Qt 6 keeps
// stable; reachability() is a const member, called with the object as its first argument.
struct NetworkInformationApi {
    NetworkInformationApi() : library("Qt Network", {"libQt6Network.so.6"})
    {
        library.Bind(instance, "_ZN19QNetworkInformation8instanceEv");
        library.Bind(loadBackendByFeatures, "_ZN19QNetworkInformation21loadBackendByFeaturesE6QFlagsINS_7FeatureEE");
        library.Bind(reachability, "_ZNK19QNetworkInformation12reachabilityEv");
        // The backend plugin and the instance live until the program ends.
        library.KeepLoaded();
    }

    CSharedLibrary library;
    QNetworkInformation* (*instance)() = nullptr;
    bool (*loadBackendByFeatures)(QNetworkInformation::Features) = nullptr;
    QNetworkInformation::Reachability (*reachability)(const QNetworkInformation*) = nullptr;
};

} // namespace

bool CQtNetworkState::IsConnected()
{
    static const NetworkInformationApi api;
    if (!api.library.Loaded()) {
        return true; // unknown counts as connected
    }
    if (api.instance() == nullptr && !api.loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return true;
    }
    const QNetworkInformation* information = api.instance();
    return information == nullptr || api.reachability(information) != QNetworkInformation::Reachability::Disconnected;
}

} // namespace velquist
