#pragma once

#include <memory>
#include <utility>

namespace velquist {

// An owner's life as the work it hands out sees it: each callback takes a Watch and acts only while that watch
// is alive. The owner's end ends every watch, and Renew ends those taken so far while the owner goes on (an
// answer to an older request, a worker replaced by a newer one). Watches are read where the owner ends (the GUI
// thread), so a check cannot race the end.
class CLifetime {
public:
    class CWatch {
    public:
        CWatch() = default;
        bool Alive() const { return !m_life.expired(); }

    private:
        friend class CLifetime;
        explicit CWatch(std::weak_ptr<const int> life) : m_life(std::move(life)) { }
        std::weak_ptr<const int> m_life;
    };

    CLifetime() = default;
    CLifetime(const CLifetime&) = delete;
    CLifetime& operator=(const CLifetime&) = delete;

    CWatch Watch() const { return CWatch(m_life); }
    void Renew() { m_life = std::make_shared<const int>(0); }

    // task, made to do nothing once the life it was guarded in has ended.
    template<class F> auto Guard(F task) const
    {
        return [watch = Watch(), task = std::move(task)](auto&&... args) mutable {
            if (watch.Alive()) {
                task(std::forward<decltype(args)>(args)...);
            }
        };
    }

private:
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};

} // namespace velquist
