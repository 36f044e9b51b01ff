#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::test {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder's path as text, ending in a separator.
    std::string text() const { return path_.string() + "/"; }

    // Writes content to relativePath below the folder, creating its folders.
    std::string Write(const std::string& relativePath, std::string_view content) const;

private:
    std::filesystem::path path_;
};

std::string ReadText(const std::filesystem::path& path);

} // namespace tarnwick::test
