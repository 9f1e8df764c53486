#pragma once

#include <string>

namespace velquist {

class IMessageBox;
class IRegistryStore;
class ISaveFileView;

// The Save As dialog for a retrieved update. It starts in the folder used last ("Last Directory" in the
// profile section named by the utility object) with the suggested file's name, and remembers the folder of
// the file chosen, both in store. fileBuffer comes in holding the suggested path and goes out holding the
// chosen one; titleBuffer receives the chosen file's name. True when the user confirmed a name.
bool ChooseSavePath(ISaveFileView& view, IMessageBox& boxes, IRegistryStore& store, std::string& fileBuffer,
                    std::string& titleBuffer);

} // namespace velquist
