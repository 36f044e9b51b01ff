/*
 * Gives tests temporary folders to build projects in, opens those projects through the core, and
 * turns trees, files and paths into text that compares alike on Windows and elsewhere. A test can
 * fill a TempFolder with Write or CopyDemoProject, pass the returned project path to Open, then
 * compare Outline, the log or FilesBelow. The folder goes with its object, so its files must be
 * read before that.
 */
#include "test_files.h"

#include "copy/copy_record.h"
#include "platform/file_system.h"
#include "tree/tree_builder.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tarnwick::test {

namespace {
// CTest runs the copy's tests a second time with TARNWICK_TEST_FALLBACKS set, on the ways
// round that file systems without openat2, unnamed files, renameat2 or hard links take,
// and systems without /proc.
[[maybe_unused]] const bool kFallbacksForced = [] {
    // The variable's presence alone counts: set to "0" it still forces the fallbacks.
    const bool forced = std::getenv("TARNWICK_TEST_FALLBACKS") != nullptr;
    if (forced)
        ForceFileSystemFallbacks({true, true, true, true});
    return forced;
}();
} // namespace

TempFolder::TempFolder()
{
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("tarnwick-test-" + std::to_string(random()));
        // create_directory gives false for a folder that already exists, so true means this object
        // made the folder and may remove it later. Another number is then tried; other failures
        // throw at once.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder()
{
    // Error codes throughout, since an exception leaving a destructor ends the program. Rights are
    // added to a folder before increment steps into it, and the removal is tried even if the walk
    // stopped early.
    std::error_code ec;
    // Folders a test made unreadable would stop the removal.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::text() const { return GenericText(path_) + "/"; }

std::string TempFolder::Write(const std::string& relativePath, std::string_view content) const
{
    const std::filesystem::path full = LongPath(text() + relativePath);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return text() + relativePath;
}

std::filesystem::path LongPath(const std::string& path)
{
#ifdef _WIN32
    return std::filesystem::path(WidePath(path));
#else
    return path;
#endif
}

std::string GenericText(const std::filesystem::path& path)
{
    std::string text = PathText(path);
#ifdef _WIN32
    for (char& ch : text)
        if (ch == '\\')
            ch = '/';
#endif
    return text;
}

std::string Slashes(std::string text)
{
#ifdef _WIN32
    std::string slashed;
    // Both "a\b" and "a\\b" come out as "a/b": the second backslash of a pair is skipped.
    for (size_t i = 0; i < text.size(); ++i) {
        const bool backslash = text[i] == '\\';
        slashed.push_back(backslash ? '/' : text[i]);
        if (backslash && i + 1 < text.size() && text[i + 1] == '\\')
            ++i; // a backslash as JSON writes it
    }
    return slashed;
#else
    return text;
#endif
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A missing file gives an empty text, just as an empty file does.
    content << in.rdbuf();
    return content.str();
}

std::string CopyDemoProject(const TempFolder& folder)
{
    std::filesystem::copy(TARNWICK_TEST_DATA "/Demo", folder.path() / "Demo", std::filesystem::copy_options::recursive);
    return folder.text() + "Demo/Demo.veb";
}

std::string Outline(const ComponentTree& tree)
{
    std::string outline;
    tree.ForEachPreOrder([&](NodeId node) {
        int depth = 0;
        // Depth is counted by climbing to the root from each node, so the cost grows with depth;
        // very deep trees are better checked by other means.
        for (NodeId up = tree.Parent(node); up != kNoNode; up = tree.Parent(up))
            ++depth;
        outline += std::string(2 * depth, ' ') + std::string(tree.Text(node)) + " = " + Slashes(tree.Path(node)) + "\n";
    });
    return outline;
}

Opened Open(const std::string& projectPath)
{
    Opened opened;
    // The table ends with this call while the tree goes on to the caller, so the tree must not
    // point into it.
    tCIFFiles table;
    opened.tree = OpenProject(projectPath, table, [&](std::string_view line) { opened.log.emplace_back(line); });
    return opened;
}

std::set<std::string> FilesBelow(const std::filesystem::path& folder)
{
    // The extra one skips the separator: "/t/x" has 4 characters, so "/t/x/a/b.c" is cut at 5 to
    // "a/b.c". A folder given with a trailing separator would lose the first letter of each name.
    std::set<std::string> files;
    // Cut rather than lexically_relative, which takes no \\?\ form on Windows.
    const size_t rootLength = folder.native().size() + 1;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path() != folder / kCopyRecordName)
            files.insert(GenericText(entry.path().native().substr(rootLength)));
    return files;
}

} // namespace tarnwick::test
