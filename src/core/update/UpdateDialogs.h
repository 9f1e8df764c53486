#pragma once

#include <string>

namespace velquist {

// The Save As dialog for a retrieved update. It starts in the folder used last ("Last Directory" in the
// profile section named by the utility object) with the suggested file's name, and remembers the folder of
// the file chosen. fileBuffer comes in holding the suggested path and goes out holding the chosen one;
// titleBuffer receives the chosen file's name. True when the user confirmed a name. Any thread.
bool ChooseSavePath(std::string& fileBuffer, std::string& titleBuffer);

// Asks every window bearing the application title to close, this program's main window included.
// True when at least one was asked. Any thread; returns once our own windows have handled it.
bool CloseApplicationWindows();

} // namespace velquist
