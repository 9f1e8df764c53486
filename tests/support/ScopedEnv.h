#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velquist::test {

// Sets, or removes when value is null, an environment variable of this process.
inline void SetEnvironmentVariable(const char* name, const char* value)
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

// Sets (or, given no value, removes) an environment variable of this process for the lifetime of the object,
// then restores what was there before, present or absent.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        SetEnvironmentVariable(name, value ? value->c_str() : nullptr);
    }
    CScopedEnv(const char* name, const char* value) : CScopedEnv(name, std::optional<std::string>(value)) { }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;
    ~CScopedEnv() { SetEnvironmentVariable(m_name.c_str(), m_old ? m_old->c_str() : nullptr); }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Several variables at once, restored in the reverse order at destruction.
class CScopedEnvironment {
public:
    explicit CScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values)
    {
        m_saved.reserve(values.size());
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_saved.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
            SetEnvironmentVariable(name.c_str(), value ? value->c_str() : nullptr);
        }
    }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;
    ~CScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            SetEnvironmentVariable(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace velquist::test
