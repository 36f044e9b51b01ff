#pragma once

#include "copy/outcome_counts.h"
#include "tree/component_tree.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// For a test that makes symbolic links: MinGW's std::filesystem makes none, and Windows
// gives the right to make them to administrators only.
#ifdef _WIN32
#define TARNWICK_SKIP_WITHOUT_SYMLINKS() GTEST_SKIP() << "std::filesystem makes no symbolic links on Windows"
#else
#define TARNWICK_SKIP_WITHOUT_SYMLINKS() static_cast<void>(0)
#endif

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
    // The folder's path as text, ending in a separator; with slashes on Windows too, which
    // takes them as separators, so that one expected text serves both (see Slashes).
    std::string text() const;

    // Writes content to relativePath below the folder, creating its folders.
    std::string Write(const std::string& relativePath, std::string_view content) const;

private:
    std::filesystem::path path_;
};

std::string ReadText(const std::filesystem::path& path);

// path, as the core writes paths, for std::filesystem; on Windows in the form that has no
// length limit.
std::filesystem::path LongPath(const std::string& path);

// path as the core writes paths (UTF-8 on Windows), with slashes.
std::string GenericText(const std::filesystem::path& path);

// Every regular file below folder, by its path relative to it, with slashes; but the record a copy keeps there.
std::set<std::string> FilesBelow(const std::filesystem::path& folder);

// On Windows, text with every backslash (or pair of them, as JSON writes one) turned into
// a slash, so that the core's native paths compare with expected texts written with
// slashes; elsewhere text unchanged. Where a project's own text holds a backslash, the
// expected text goes through it too.
std::string Slashes(std::string text);

// Copies the demo project tests/data/Demo to folder/Demo and returns the copy's project
// file. Its tree: Demo.veb holds Widget.Core (widget.c, widget.h and the module part
// Widget.Timer twice, the second time named in other case); Widget.Timer holds timer.c.
std::string CopyDemoProject(const TempFolder& folder);

// One line per node in pre-order: two spaces per depth, the text, " = ", the path.
std::string Outline(const ComponentTree& tree);

// A project opened as the program opens it, with the lines the open logged.
struct Opened {
    ComponentTree tree;
    std::vector<std::string> log;
};
Opened Open(const std::string& projectPath);

// The files a copy's counts tell as written or up to date: what the log shows as "Copy".
inline size_t CopiedOrUpToDate(const OutcomeCounts& counts)
{
    return counts.Of(PlannedAction::New) + counts.Of(PlannedAction::Overwrite) + counts.Of(PlannedAction::Same) +
           counts.Of(PlannedAction::Outside);
}

// The files not found or that could not be read or written.
inline size_t MissingOrFailed(const OutcomeCounts& counts)
{
    return counts.Of(PlannedAction::Missing) + counts.Of(PlannedAction::Failed);
}

} // namespace tarnwick::test
