#include "CQtNetworkState.h"

#include <QNetworkInformation>

namespace velquist {

bool CQtNetworkState::IsConnected()
{
    if (QNetworkInformation::instance() == nullptr
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return true;
    }
    const QNetworkInformation* information = QNetworkInformation::instance();
    return information == nullptr || information->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace velquist
