#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace velquist::test {

// Sets an environment variable of this process for the lifetime of the object, then restores it.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        Set(name, value.c_str());
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;
    ~CScopedEnv()
    {
        Set(m_name.c_str(), m_old ? m_old->c_str() : nullptr);
    }

private:
    // Sets the variable, or removes it when value is null.
    static void Set(const char* name, const char* value)
    {
#ifdef _WIN32
        ::_putenv_s(name, value != nullptr ? value : "");
#else
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
#endif
    }

    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace velquist::test
