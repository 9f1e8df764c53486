/*
 * Turns hold and release calls into changes of the thread's execution state; a flag lets only real
 * transitions through, so several holds in a row end with one release.
 */
#include "CWinKeepAwake.h"

#include <windows.h>

#include <utility>

namespace velquist {

CWinKeepAwake::CWinKeepAwake(ExecutionStateFunction setState) : m_setState(std::move(setState)) { }

CWinKeepAwake::~CWinKeepAwake()
{
    // Does nothing when no hold is open.
    Release();
}

void CWinKeepAwake::Hold(const std::string&)
{
    if (!m_bHeld) {
        m_bHeld = true;
        Set(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    }
}

void CWinKeepAwake::Release()
{
    if (m_bHeld) {
        m_bHeld = false;
        Set(ES_CONTINUOUS);
    }
}

void CWinKeepAwake::Set(unsigned long flags)
{
    if (m_setState) {
        m_setState(flags);
    } else {
        ::SetThreadExecutionState(static_cast<EXECUTION_STATE>(flags));
    }
}

} // namespace velquist
