#pragma once

#include "ports/IProgramCopies.h"

namespace velquist {

// Other copies of the program: m_running of them, each asked once; m_asked counts the calls.
class CFakeProgramCopies final : public IProgramCopies {
public:
    int m_running = 0;
    int m_asked = 0;

    int CloseOtherCopies() override
    {
        ++m_asked;
        const int closed = m_running;
        m_running = 0;
        return closed;
    }
};

} // namespace velquist
