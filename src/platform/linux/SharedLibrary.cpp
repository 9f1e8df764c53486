/*
 * Keeps the first library in a list that dlopen accepts and looks functions up in it, recording
 * only the first failure as the error text.
 */
#include "platform/linux/SharedLibrary.h"

#include <dlfcn.h>

namespace velquist {

CSharedLibrary::CSharedLibrary(const char* description, std::initializer_list<const char*> fileNames)
    : m_description(description)
{
    std::string tried;
    for (const char* name : fileNames) {
        // RTLD_NOW resolves undefined functions here, so a library with unmet ones fails now and
        // the next name is tried.
        m_handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (m_handle != nullptr) {
            return;
        }
        tried += tried.empty() ? name : std::string(", ") + name;
    }
    m_error = std::string(description) + " is not installed (" + tried + " could not be loaded).";
}

CSharedLibrary::~CSharedLibrary()
{
    if (m_handle != nullptr && !m_keep) {
        ::dlclose(m_handle);
    }
}

void* CSharedLibrary::Symbol(const char* name)
{
    if (m_handle == nullptr) {
        return nullptr;
    }
    void* symbol = ::dlsym(m_handle, name);
    // A later missing function leaves the first one's message standing.
    if (symbol == nullptr && m_error.empty()) {
        m_error = std::string("The installed ") + m_description + " lacks " + name + ".";
    }
    return symbol;
}

} // namespace velquist
