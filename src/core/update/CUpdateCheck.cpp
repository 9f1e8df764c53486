/*
 * Decides whether a newer build is to be offered and puts the question to the user. Run goes
 * through its tests in order, local ones before the network: the program's own version, the
 * connection, the fetched version file, then the comparison. The first test that fails ends the
 * run, so the question appears only when a greater number was read.
 */
#include "CUpdateCheck.h"

#include "CUpdateRequests.h"
#include "UpdateViews.h"
#include "VersionFile.h"
#include "base/Texts.h"
#include "ports/INetworkState.h"
#include "views/IMessageBox.h"

namespace velquist {

CUpdateCheck::CUpdateCheck(CUpdateRequests& requests, INetworkState& network, IMessageBox& boxes,
                           IInstallSaveView& question)
    : m_requests(requests), m_network(network), m_boxes(boxes), m_question(question)
{
}

CUpdateCheck::Outcome CUpdateCheck::Run(const UrlDescriptors& descriptors, int programVersion)
{
    if (programVersion == 0) {
        m_boxes.AppMessage(std::string(Text(TextId::UpdateVersionZero)));
        return Outcome::NoCheck;
    }
    if (!m_network.IsConnected()) {
        return Outcome::NoCheck;
    }
    char buffer[kVersionBufferSize];
    if (!m_requests.FetchVersionText(descriptors.m_versionDir, descriptors.m_versionFile, descriptors.m_versionHost,
                                     buffer)) {
        return Outcome::NoOffer;
    }
    const int remote = ReadVersionNumber(buffer, sizeof buffer);
    // Stored before the comparison, so the getters also tell a number that led to no offer; a Run
    // that returned earlier leaves the previous values.
    m_remoteVersion = remote;
    m_remoteVersionText = FormatVersionText(remote);
    if (remote == 0 || remote <= programVersion) {
        return Outcome::NoOffer;
    }
    InstallSaveTexts texts;
    texts.firstButton = Text(TextId::QuestionYes);
    texts.secondButton = Text(TextId::QuestionNo);
    texts.message = FormatText(TextId::QuestionNewVersion, {descriptors.m_productName, m_remoteVersionText});
    return m_question.RunInstallSave(texts) == 1 ? Outcome::Wanted : Outcome::Declined;
}

} // namespace velquist
