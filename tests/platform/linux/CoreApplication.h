#pragma once

#include <QCoreApplication>

namespace velquist::test {

// Qt's D-Bus and process classes want an application object; the test program has no main of its own.
inline void EnsureCoreApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "velquist_platform_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

} // namespace velquist::test
