#include "UpdateDialogs.h"

#include "UpdateViews.h"
#include "ports/IMessageBox.h"
#include "settings/CUtilityClass.h"
#include "settings/Profile.h"
#include "settings/Registry.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace velquist {

namespace {

bool HasExeExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension == ".exe";
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

} // namespace

bool ChooseSavePath(ISaveFileView& view, IMessageBox& boxes, std::string& fileBuffer, std::string& titleBuffer)
{
    const std::string lastDirectory = UtilityObject().GetLastDirectory();
    std::string currentFolder = lastDirectory;
    if (!IsFolder(currentFolder)) {
        std::error_code error;
        currentFolder = std::filesystem::current_path(error).string();
    }

    const std::filesystem::path suggested(fileBuffer);
    // Program files have the extension .exe on Windows and none on Linux.
    const SaveFileRequest request = HasExeExtension(suggested)
        ? SaveFileRequest {"Select a save path", "All Files (*.exe)", "*.exe", "exe"}
        : SaveFileRequest {"Select a save path", "All Files (*)", "*", ""};
    std::string start = fileBuffer;
    if (IsFolder(lastDirectory) && suggested.has_filename()) {
        start = (std::filesystem::path(lastDirectory) / suggested.filename()).string();
    }

    const std::optional<std::string> path = view.RunSaveFileDialog(request, start);
    const bool chosen = path.has_value();
    if (chosen && !path->empty()) {
        fileBuffer = *path;
        const std::filesystem::path chosenPath(*path);
        titleBuffer = chosenPath.filename().string();
        currentFolder = chosenPath.parent_path().string();
    }
    if (fileBuffer.empty()) {
        return false;
    }
    if (UtilityObject().m_strRegistryName.empty()) {
        boxes.AppMessage("Error, registry name is null");
    } else {
        WriteProfileText(UtilityObject().m_strRegistryName, kLastDirectory, currentFolder);
    }
    return chosen;
}

} // namespace velquist
