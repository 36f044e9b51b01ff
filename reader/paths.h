#pragma once

#include "platform/file_system.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnwick {

// Up to and including the last path separator; empty when there is none.
std::string ExtractFilePath(std::string_view path);

// What follows the last path separator.
std::string ExtractFileName(std::string_view path);

// Project-file text, whose folders are separated by backslashes, as this platform's path text.
std::string ToPathText(std::string_view fileText);

// Whether a path lies inside folder (or is folder itself); both are real paths.
bool RealPathInside(const std::string& path, const std::string& folder);

// Tells which sources' real path leads outside the project folder, through a symbolic link on the way or their name.
class OutsideSourceCheck {
public:
    explicit OutsideSourceCheck(const std::string& projectFolder);
    // False for a source that does not exist: that is told elsewhere.
    bool LeadsOutside(const std::string& source);

private:
    const std::string& RealFolder(const std::string& folder);

    std::string projectReal_;
    std::unordered_map<std::string, std::string> realFolders_;
};

} // namespace tarnwick
