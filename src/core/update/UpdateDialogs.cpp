#include "UpdateDialogs.h"
#include "app/PathNames.h"

#include "ports/IMessageBox.h"
#include "ports/IUpdateDialogs.h"
#include "settings/CUtilityClass.h"
#include "settings/Profile.h"
#include "settings/Registry.h"

#include <filesystem>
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

bool ChooseSavePath(std::string& fileBuffer, std::string& titleBuffer)
{
    const std::string lastDirectory = UtilityObject().GetLastDirectory();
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
    std::string path = fileBuffer;
    if (IsFolder(lastDirectory) && suggested.has_filename()) {
        path = Utf8Path(FsPath(lastDirectory) / suggested.filename());
    }

    const bool chosen = UpdateDialogs().RunSaveFileDialog(request, path);
    if (chosen && !path.empty()) {
        fileBuffer = path;
        const std::filesystem::path chosenPath = FsPath(path);
        titleBuffer = Utf8Path(chosenPath.filename());
        currentFolder = Utf8Path(chosenPath.parent_path());
    }
    if (fileBuffer.empty()) {
        return false;
    }
    if (UtilityObject().m_strRegistryName.empty()) {
        MessageBoxes().AppMessage("Error, registry name is null");
    } else {
        WriteProfileText(UtilityObject().m_strRegistryName, kLastDirectory, currentFolder);
    }
    return chosen;
}

bool CloseApplicationWindows()
{
    return UpdateDialogs().CloseApplicationWindows();
}

} // namespace velquist
