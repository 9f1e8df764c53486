#pragma once

#include <dlfcn.h>
#include <initializer_list>
#include <string>

namespace velquist {

// A library opened with dlopen on first use instead of at start-up. The handle is closed with the object.
class CSharedLibrary final {
public:
    // Opens the first of fileNames that loads; description names the library in the error text ("libcurl").
    CSharedLibrary(const char* description, std::initializer_list<const char*> fileNames);
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;
    ~CSharedLibrary();

    bool Loaded() const { return m_handle != nullptr && m_error.empty(); }
    // Why the library or one of its functions is not usable; empty when all went well.
    const std::string& Error() const { return m_error; }

    // Looks a function up (in the library or what it depends on); on failure records the error and leaves
    // function null.
    template<class Function> void Bind(Function*& function, const char* name)
    {
        function = reinterpret_cast<Function*>(Symbol(name));
    }

    // Looks up a function that the library may or may not bring; null when it is not there, which is no error.
    template<class Function> void BindOptional(Function*& function, const char* name)
    {
        function = m_handle != nullptr ? reinterpret_cast<Function*>(::dlsym(m_handle, name)) : nullptr;
    }

    // Keeps the library mapped after the object is gone, for libraries that register types they cannot take back.
    void KeepLoaded() { m_keep = true; }

private:
    void* Symbol(const char* name);

    const char* m_description;
    void* m_handle = nullptr;
    bool m_keep = false;
    std::string m_error;
};

} // namespace velquist
