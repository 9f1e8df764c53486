#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velquist::test {

// Sets (or, given no value, removes) an environment variable of this process for the lifetime of the object,
// then restores what was there before, present or absent.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    CScopedEnv(const char* name, const char* value) : CScopedEnv(name, std::optional<std::string>(value)) { }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;
    ~CScopedEnv()
    {
        if (m_old) {
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }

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
            m_saved.push_back({name,
                               std::getenv(name.c_str()) != nullptr
                                   ? std::optional<std::string>(std::getenv(name.c_str()))
                                   : std::nullopt});
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;
    ~CScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace velquist::test
