/*
 * Asks WinINet whether a connection exists and drops the connection-type flags.
 */
#include "CWinNetworkState.h"

#include <windows.h>

#include <wininet.h>

namespace velquist {

bool CWinNetworkState::IsConnected()
{
    DWORD flags = 0;
    return ::InternetGetConnectedState(&flags, 0) != FALSE;
}

} // namespace velquist
