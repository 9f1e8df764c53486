#include "UpdateDialogs.h"

#include "UpdateViews.h"
#include "base/PathNames.h"
#include "settings/CSettings.h"
#include "settings/CUtilityClass.h"
#include "views/IMessageBox.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace velquist {

namespace {

bool HasExeExtension(const std::filesystem::path& path)
{
    std::string extension = Utf8Path(path.extension());
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension == ".exe";
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(FsPath(path), error);
}

} // namespace

bool ChooseSavePath(ISaveFileView& view, IMessageBox& boxes, IRegistryStore& store, std::string& fileBuffer,
                    std::string& titleBuffer)
{
    CSettings settings(store);
    const std::string lastDirectory = UtilityObject().GetLastDirectory(settings, boxes);
    std::string currentFolder = lastDirectory;
    if (!IsFolder(currentFolder)) {
        std::error_code error;
        currentFolder = Utf8Path(std::filesystem::current_path(error));
    }

    const std::filesystem::path suggested = FsPath(fileBuffer);
    // Program files have the extension .exe on Windows and none on Linux.
    const SaveFileRequest request = HasExeExtension(suggested)
        ? SaveFileRequest {"Select a save path", "All Files (*.exe)", "*.exe", "exe"}
        : SaveFileRequest {"Select a save path", "All Files (*)", "*", ""};
    std::string start = fileBuffer;
    if (IsFolder(lastDirectory) && suggested.has_filename()) {
        start = Utf8Path(FsPath(lastDirectory) / suggested.filename());
    }

    const std::optional<std::string> path = view.RunSaveFileDialog(request, start);
    const bool chosen = path.has_value();
    if (chosen && !path->empty()) {
        fileBuffer = *path;
        const std::filesystem::path chosenPath = FsPath(*path);
        titleBuffer = Utf8Path(chosenPath.filename());
        currentFolder = Utf8Path(chosenPath.parent_path());
    }
    if (fileBuffer.empty()) {
        return false;
    }
    if (UtilityObject().m_strRegistryName.empty()) {
        boxes.AppMessage("Error, registry name is null");
    } else {
        settings.WriteLastDirectory(UtilityObject().m_strRegistryName, currentFolder);
    }
    return chosen;
}

} // namespace velquist
