#pragma once

#include "UrlDescriptors.h"

#include <string>

namespace velquist {

class CUpdateRequests;
class IInstallSaveView;
class IMessageBox;
class INetworkState;

// The update check: fetches the version file, compares its number with the program's own and, when the
// server's is greater, asks whether to download it. Runs on a worker; the question is posted to the GUI.
class CUpdateCheck {
public:
    enum class Outcome {
        NoCheck, // own version 0 (told), or offline
        NoOffer, // no version file, a number of 0, or one not greater than ours
        Declined, // the user answered No (or closed the question)
        Wanted, // the user wants the new build downloaded
    };

    CUpdateCheck(CUpdateRequests& requests, INetworkState& network, IMessageBox& boxes, IInstallSaveView& question);

    Outcome Run(const UrlDescriptors& descriptors, int programVersion);

    // The server's number and how it is shown ("V1.007"), as the last Run read them.
    int RemoteVersion() const { return m_remoteVersion; }
    const std::string& RemoteVersionText() const { return m_remoteVersionText; }

private:
    CUpdateRequests& m_requests;
    INetworkState& m_network;
    IMessageBox& m_boxes;
    IInstallSaveView& m_question;
    int m_remoteVersion = 0;
    std::string m_remoteVersionText;
};

} // namespace velquist
