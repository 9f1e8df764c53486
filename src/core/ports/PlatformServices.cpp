/*
 * Holds the process-wide registry store and message box service, each behind an atomic pointer
 * that starts at a built-in fallback, so the getters have an object to return before a setter has
 * run. Installed objects are not owned here and must outlive their use.
 */
#include "IMessageBox.h"
#include "IRegistryStore.h"

#include <atomic>
#include <cstdio>

namespace velquist {

namespace {

// Until start-up installs the real store, reads find nothing and writes go nowhere.
class CEmptyStore final : public IRegistryStore {
public:
    long QueryValue(std::string_view, std::string_view, char*, std::size_t) override { return kStoreNotFound; }
    long SetString(std::string_view, std::string_view, std::string_view) override { return kStoreAccessDenied; }
    long SetDword(std::string_view, std::string_view, std::uint32_t) override { return kStoreAccessDenied; }
};

class CStderrMessageBox final : public IMessageBox {
public:
    int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // No user answers here, so the declining button is returned where there is one: YesNo
        // gives IDNO, OkCancel gives IDCANCEL, anything else IDOK.
        return buttons == MbButtons::YesNo ? IDNO : (buttons == MbButtons::OkCancel ? IDCANCEL : IDOK);
    }
};

CEmptyStore g_emptyStore;
CStderrMessageBox g_stderrBoxes;
std::atomic<IRegistryStore*> g_store {&g_emptyStore};
std::atomic<IMessageBox*> g_boxes {&g_stderrBoxes};

} // namespace

IRegistryStore& RegistryStore()
{
    return *g_store.load();
}
IRegistryStore* SetRegistryStore(IRegistryStore* store)
{
    IRegistryStore* previous = g_store.exchange(store != nullptr ? store : &g_emptyStore);
    // The fallback is reported as null, so passing the result back to this setter restores the
    // earlier state.
    return previous == &g_emptyStore ? nullptr : previous;
}

IMessageBox& MessageBoxes()
{
    return *g_boxes.load();
}
IMessageBox* SetMessageBoxes(IMessageBox* boxes)
{
    IMessageBox* previous = g_boxes.exchange(boxes != nullptr ? boxes : &g_stderrBoxes);
    return previous == &g_stderrBoxes ? nullptr : previous;
}

} // namespace velquist
