#pragma once

#include <string>

namespace velquist {

class CUtilityClass;
class IFileSystem;
class IMessageBox;
class IRegistryStore;
class ISaveFileView;

// The Save As dialog for a retrieved update. It starts in the folder used last ("Last Directory" in the
// profile section named by utility) with the suggested file's name, and remembers the folder of the file
// chosen, both in store. Runs on the retrieval worker, which only reads utility. fileBuffer comes in holding the
// suggested path and goes out holding the chosen one; titleBuffer receives the chosen file's name. Without a usable
// folder it starts in the current folder that files reports. True when the user confirmed a name.
bool ChooseSavePath(ISaveFileView& view, IMessageBox& boxes, IRegistryStore& store, IFileSystem& files,
                    const CUtilityClass& utility, std::string& fileBuffer, std::string& titleBuffer);

} // namespace velquist
