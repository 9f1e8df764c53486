/*
 * Asks where a retrieved update is to be saved and records the folder for the next time. The
 * suggested path picks the file filter and supplies the name, the remembered folder supplies the
 * starting place, and the answer goes back through the two string buffers.
 */
#include "UpdateDialogs.h"

#include "UpdateViews.h"
#include "base/PathNames.h"
#include "base/Texts.h"
#include "ports/IFileSystem.h"
#include "settings/CSettings.h"
#include "settings/CUtilityClass.h"
#include "views/IMessageBox.h"

#include <optional>

namespace velquist {

namespace {

// Only the letters A to Z are folded, so "Setup.EXE" counts as a program file whatever the locale.
bool HasExeExtension(const std::string& path)
{
    std::string extension = ExtensionOf(path);
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension == ".exe";
}

} // namespace

bool ChooseSavePath(ISaveFileView& view, IMessageBox& boxes, IRegistryStore& store, IFileSystem& files,
                    const CUtilityClass& utility, std::string& fileBuffer, std::string& titleBuffer)
{
    CSettings settings(store);
    const std::string lastDirectory = utility.GetLastDirectory(settings, boxes);
    // A remembered folder that has since been removed is passed over, and the suggestion is then
    // offered with its own path.
    const bool haveLastDirectory = !lastDirectory.empty() && files.IsFolder(lastDirectory);
    std::string currentFolder = haveLastDirectory ? lastDirectory : files.CurrentFolder();

    // Program files have the extension .exe on Windows and none on Linux.
    const SaveFileRequest request = HasExeExtension(fileBuffer)
        ? SaveFileRequest {std::string(Text(TextId::UpdateSaveTitle)), std::string(Text(TextId::UpdateSaveFilterExe)),
                           "*.exe", "exe"}
        : SaveFileRequest {std::string(Text(TextId::UpdateSaveTitle)), std::string(Text(TextId::UpdateSaveFilterAll)),
                           "*", ""};
    std::string start = fileBuffer;
    const std::string suggestedName = FileNameOf(fileBuffer);
    if (haveLastDirectory && !suggestedName.empty()) {
        start = WithClosingSeparator(lastDirectory) + suggestedName;
    }

    const std::optional<std::string> path = view.RunSaveFileDialog(request, start);
    const bool chosen = path.has_value();
    // A cancel or an empty path leaves both buffers as they came in.
    if (chosen && !path->empty()) {
        fileBuffer = *path;
        titleBuffer = FileNameOf(*path);
        currentFolder = ParentFolderOf(*path);
    }
    // Still empty means that neither a suggestion nor a choice exists, so no folder is recorded.
    if (fileBuffer.empty()) {
        return false;
    }
    if (utility.m_strRegistryName.empty()) {
        boxes.AppMessage(std::string(Text(TextId::UpdateRegistryNameNull)));
    } else {
        // This is also reached after a cancel with a suggestion present; what is written then is
        // the starting folder set above.
        settings.WriteLastDirectory(utility.m_profile, utility.m_strRegistryName, currentFolder);
    }
    return chosen;
}

} // namespace velquist
