#pragma once

#include <string>

namespace velquist {

// Where the update lives on the server, and the product's name in requests and messages.
struct UrlDescriptors {
    std::string m_versionHost; // host of the version file (host or host:port)
    std::string m_versionDir; // "ftp", without slashes
    std::string m_versionFile; // "velquist.ver"
    std::string m_downloadHost; // host of the new build
    std::string m_downloadDir; // "/ftp/bin", with a leading slash
    std::string m_updateFile; // the program's file name, on the server and in the program's folder
    std::string m_productName; // "Velquist"

    // True when none of the six descriptors is empty (the product name is not one of them).
    bool Valid() const
    {
        return !m_versionHost.empty() && !m_versionDir.empty() && !m_versionFile.empty() && !m_downloadHost.empty()
            && !m_downloadDir.empty() && !m_updateFile.empty();
    }
};

} // namespace velquist
