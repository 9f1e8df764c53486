// The Win32 front end's GUI thread and its end, under Wine with a display: workers' tasks run on the GUI
// thread in order, also inside a modal loop; tasks left at the end are destroyed unrun; the program's end
// closes open dialogs and message boxes and keeps new ones from opening.
#include "CDialog.h"
#include "CWin32CountdownDlg.h"
#include "CWin32MessageBox.h"
#include "GuiThread.h"
#include "resource.h"
#include "threading/GuiThreadCall.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <delayimp.h>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace velquist {
namespace {

using namespace std::chrono_literals;

// Dispatches the GUI thread's messages until done() or the time-out; false on time-out.
template<class F> bool PumpUntil(F done, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

TEST(Win32GuiThreadTest, WorkersTasksRunOnTheGuiThreadInTheOrderPosted)
{
    CWin32GuiThread gui;
    EXPECT_TRUE(gui.IsGuiThread());
    std::vector<int> order;
    std::atomic<bool> allOnGuiThread {true};
    std::thread worker([&] {
        EXPECT_FALSE(gui.IsGuiThread());
        for (int i = 0; i < 50; ++i) {
            gui.Post([&, i] {
                allOnGuiThread = allOnGuiThread && gui.IsGuiThread();
                order.push_back(i);
            });
        }
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
    EXPECT_TRUE(allOnGuiThread);
}

TEST(Win32GuiThreadTest, ATaskPostedWhileAnotherRunsAModalLoopRunsInsideIt)
{
    CWin32GuiThread gui;
    bool inner = false;
    bool outerDone = false;
    gui.Post([&] {
        // A dialog's loop, as a message box shown for a worker runs one.
        gui.Post([&] { inner = true; });
        outerDone = PumpUntil([&] { return inner; }, 5s);
    });
    ASSERT_TRUE(PumpUntil([&] { return outerDone; }));
    EXPECT_TRUE(inner);
}

TEST(Win32GuiThreadTest, TasksLeftAtTheEndAreDestroyedWithoutRunning)
{
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    bool ran = false;
    {
        CWin32GuiThread gui;
        gui.Post([&ran, token] { ran = true; });
        token.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(ran);
}

TEST(Win32GuiThreadTest, AWorkersCallGetsItsAnswerOrTheFallbackWhenTheQueueGoes)
{
    std::optional<CWin32GuiThread> gui(std::in_place);
    const auto cancel = std::make_shared<CCancellation>();
    std::atomic<int> answer {0};
    std::thread asks([&] {
        answer = CallOnGuiThread(
            *gui, cancel, kNoGuiDeadline, [] { return 7; }, -1);
    });
    ASSERT_TRUE(PumpUntil([&] { return answer.load() != 0; }));
    asks.join();
    EXPECT_EQ(answer, 7);

    std::atomic<bool> posted {false};
    std::atomic<int> late {0};
    std::thread waits([&] {
        posted = true;
        late = CallOnGuiThread(
            *gui, cancel, kNoGuiDeadline, [] { return 7; }, -1);
    });
    while (!posted) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(100ms); // the call is queued by now
    gui.reset(); // unrun: the worker is released with the fallback
    waits.join();
    EXPECT_EQ(late, -1);
}

void CALLBACK EndTheProgram(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    CDialog::EndAllModalLoops();
}

// Closing the countdown window (Alt+F4, the taskbar) is Abort, the same as Escape: the core then hides it.
TEST(Win32CountdownWindowTest, ClosingTheWindowAborts)
{
    int aborts = 0;
    std::unique_ptr<CWin32CountdownDlg> countdown;
    CWin32CountdownDlg::Handlers handlers;
    handlers.abort = [&] {
        ++aborts;
        countdown->HideCountdown(); // as the core does
    };
    countdown = std::make_unique<CWin32CountdownDlg>([] { return HWND {}; }, std::move(handlers));
    CountdownLabels labels;
    labels.title = "Power-off";
    labels.abort = "Abort";
    countdown->ShowCountdown(labels, "Power-off in 20 seconds");
    ASSERT_TRUE(countdown->IsCountdownShown());
    ::PostMessageW(countdown->GetHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return aborts > 0; }, 5s));
    EXPECT_EQ(aborts, 1);
    EXPECT_FALSE(countdown->IsCountdownShown());
}

// What the delay-load hook raised, kept by a handler that lets the raise return (a failed load is otherwise
// fatal).
DWORD g_raised = 0;
LONG CALLBACK KeepRaised(EXCEPTION_POINTERS* exception)
{
    g_raised = exception->ExceptionRecord->ExceptionCode;
    return EXCEPTION_CONTINUE_EXECUTION;
}

// The hook takes a DLL from the system folder, or fails its load as the helper fails one: it never answers
// nothing, which would send the helper on to the ordinary search (the program's own folder first).
TEST(SystemLibrariesTest, ADelayLoadedDllComesFromTheSystemFolderOrNowhere)
{
    ASSERT_NE(__pfnDliNotifyHook2, nullptr);
    struct Case {
        const char* dll;
        bool loads;
    };
    for (const Case& c : {Case {"comctl32.dll", true}, Case {"velquist-nowhere.dll", false}}) {
        SCOPED_TRACE(c.dll);
        DelayLoadInfo info {};
        info.cb = sizeof info;
        info.szDll = c.dll;
        g_raised = 0;
        void* handler = ::AddVectoredExceptionHandler(1, &KeepRaised);
        const FARPROC module = __pfnDliNotifyHook2(dliNotePreLoadLibrary, &info);
        ::RemoveVectoredExceptionHandler(handler);
        EXPECT_EQ(module != nullptr, c.loads);
        EXPECT_EQ(g_raised, c.loads ? 0 : static_cast<DWORD>(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND)));
    }
}

// Runs last in this program: once the end is decided, nothing modal opens again.
TEST(Win32FrontEndEndTest, TheEndClosesAnOpenMessageBoxAndNoneOpensAfterIt)
{
    CWin32GuiThread gui;
    CWin32MessageBox boxes("Velquist");
    // The end arrives while the box is up, as a WM_CLOSE or the session's end does.
    ::SetTimer(nullptr, 0, 1500, &EndTheProgram);
    const auto started = std::chrono::steady_clock::now();
    const int first = boxes.Show("Waiting for the end", "Velquist test", MbButtons::YesNo, MbIcon::Question);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_NE(first, IDYES);

    EXPECT_TRUE(CDialog::IsEnding());
    EXPECT_EQ(boxes.Show("Never shown", "Velquist test", MbButtons::OkCancel, MbIcon::None), IDCANCEL);
    CDialog about(IDD_ABOUTBOX);
    EXPECT_EQ(about.DoModal(), -1);
}

} // namespace
} // namespace velquist
