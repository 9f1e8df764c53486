#pragma once

#include <optional>
#include <string>

namespace velquist {

// The system's Save As dialog, as the save-path chooser sets it up.
struct SaveFileRequest {
    std::string title;
    std::string filterName; // e.g. "All Files (*.exe)"
    std::string filterPattern; // e.g. "*.exe"
    std::string defaultSuffix; // appended to a name typed without one; empty for none
};

class ISaveFileView {
public:
    virtual ~ISaveFileView() = default;
    // Starts at startPath (folder and suggested name); an existing file is chosen without an overwrite
    // question. The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, const std::string& startPath)
        = 0;
};

} // namespace velquist
