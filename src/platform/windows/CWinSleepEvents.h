#pragma once

#include "ports/ISleepEvents.h"

#include <windows.h>

namespace velquist {

// WM_POWERBROADCAST, received by a hidden top-level window of its own (message-only windows get no broadcasts):
// PBT_APMSUSPEND before a sleep, PBT_APMRESUMEAUTOMATIC after it. The window exists only between Watch and
// Unwatch; it is titled kWindowTitle so that the tests can post to it.
class CWinSleepEvents final : public ISleepEvents {
public:
    static constexpr const wchar_t* kWindowTitle = L"Velquist power events";

    CWinSleepEvents() = default;
    ~CWinSleepEvents() override;
    CWinSleepEvents(const CWinSleepEvents&) = delete;
    CWinSleepEvents& operator=(const CWinSleepEvents&) = delete;

    void Watch(Listener listener) override;
    void Unwatch() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Listener m_listener;
    HWND m_hWnd = nullptr;
    bool m_bAsleep = false; // a resume is reported once, after a suspend, however many resume events follow
};

} // namespace velquist
