// Writes a project that describes a real folder tree, so that copies can be measured on
// sources as people have them: one component per folder, listing the folder's own files
// and naming its sub-folders as parts. The folders right below ROOT become top-level
// components, every deeper folder a MODULEPART shown through its parent; ROOT itself is
// a top-level component too, holding only its own files, so that nothing is left out.
// Paths are written with backslashes and lines end in CR LF, as projects made on Windows
// have them.
//
// The project file goes where PROJECT says, its component files into a folder beside it
// named "components". ROOT must lie below the project's folder: copies keep paths
// relative to it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kComponentFolder = "components";

[[noreturn]] void Usage()
{
    std::cerr << "usage: describe_folder ROOT PROJECT\n"
                 "  ROOT     the folder to describe; it must lie below PROJECT's folder\n"
                 "  PROJECT  the project file to write, e.g. ../linux.veb\n";
    std::exit(2);
}

[[noreturn]] void Fail(const std::string& message)
{
    std::cerr << "describe_folder: " << message << "\n";
    std::exit(1);
}

struct Counts {
    uint64_t folders = 0;
    uint64_t files = 0;
    uint64_t bytes = 0;
    uint64_t badNames = 0;      // names a quoted value cannot carry
    uint64_t folderLinks = 0;   // symlinks to folders, not followed
    uint64_t danglingLinks = 0; // symlinks that lead nowhere
    uint64_t otherKinds = 0;    // sockets, fifos, devices
};

// A quoted value runs to the next double quote, and the reader turns every CR or LF into
// a line end and every backslash into a folder separator; a TAB would break the dry run's
// TAB-separated lines that the benchmark reads. Names with any of these are left out.
bool Writable(const std::string& name)
{
    return name.find_first_of(std::string("\"\\\r\n\t\0", 6)) == std::string::npos;
}

struct Folder {
    std::string relative;              // below the project folder, backslashes
    std::vector<std::string> files;    // names of the folder's own files
    std::vector<std::string> children; // relative paths of the sub-folders
};

// Reads one folder's entries, sorted by name so that the project comes out the same on
// every run.
Folder ReadFolder(const fs::path& path, const std::string& relative, Counts& counts)
{
    Folder folder{relative, {}, {}};
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec)
        Fail("cannot read " + path.string() + ": " + ec.message());
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });

    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const fs::file_type own = entry.symlink_status(ec).type();
        fs::file_type type = own;
        if (own == fs::file_type::symlink) {
            type = fs::status(entry.path(), ec).type();
            if (ec || type == fs::file_type::not_found) {
                ++counts.danglingLinks;
                continue;
            }
            if (type == fs::file_type::directory) {
                ++counts.folderLinks;
                continue;
            }
        }
        if (type == fs::file_type::directory) {
            if (!Writable(name)) {
                ++counts.badNames;
                continue;
            }
            folder.children.push_back(relative + "\\" + name);
        } else if (type == fs::file_type::regular) {
            if (!Writable(name)) {
                ++counts.badNames;
                continue;
            }
            folder.files.push_back(name);
            ++counts.files;
            counts.bytes += fs::file_size(entry.path(), ec);
        } else {
            ++counts.otherKinds;
        }
    }
    return folder;
}

std::string Upper(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

std::string Slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        Usage();
    std::error_code ec;
    const fs::path root = fs::canonical(argv[1], ec);
    if (ec || !fs::is_directory(root))
        Fail(std::string("not a folder: ") + argv[1]);
    const fs::path projectPath = fs::weakly_canonical(fs::absolute(argv[2]));
    const fs::path projectFolder = projectPath.parent_path();
    const fs::path componentFolder = projectFolder / kComponentFolder;

    // Only paths below the project folder survive a copy with their folders intact.
    const fs::path rootRelative = root.lexically_relative(projectFolder);
    if (rootRelative.empty() || rootRelative == "." || *rootRelative.begin() == "..")
        Fail("ROOT " + root.string() + " does not lie below the project folder " + projectFolder.string());
    if (!componentFolder.lexically_relative(root).empty() && *componentFolder.lexically_relative(root).begin() != "..")
        Fail("the component folder " + componentFolder.string() + " would lie inside ROOT");
    if (!Writable(projectPath.filename().string()))
        Fail("the project's name cannot be written in a project: " + projectPath.filename().string());
    std::string rootText;
    for (const fs::path& level : rootRelative) {
        if (!Writable(level.string()))
            Fail("ROOT's path cannot be written in a project: " + rootRelative.string());
        rootText += (rootText.empty() ? "" : "\\") + level.string();
    }

    // Component files left from an earlier run would only confuse whoever looks.
    fs::create_directories(componentFolder, ec);
    if (ec)
        Fail("cannot create " + componentFolder.string() + ": " + ec.message());
    for (fs::directory_iterator it(componentFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".cif")
            fs::remove(it->path(), ec);

    Counts counts;
    std::string veb = "[PROJECT]\r\nNAME = \"" + projectPath.stem().string() + "\"\r\n[FILES]\r\n";
    // Reference names are matched without regard to letter case: folders whose paths
    // differ only in case get a suffix that keeps theirs apart. A name is settled when its
    // folder is first met, since the parent names it among its parts.
    std::map<std::string, int> refNamesSeen;
    auto refNameOf = [&](const std::string& relative) {
        const int seen = refNamesSeen[Upper(relative)]++;
        return seen == 0 ? relative : relative + " (" + std::to_string(seen + 1) + ")";
    };
    size_t written = 0;

    struct Pending {
        std::string relative;
        std::string refName;
    };
    // Pre-order with an explicit stack: how deep folders nest is up to the tree.
    std::vector<Pending> pending{{rootText, refNameOf(rootText)}};
    while (!pending.empty()) {
        const Pending current = std::move(pending.back());
        pending.pop_back();
        const std::string& relative = current.relative;
        const Folder folder = ReadFolder(projectFolder / Slashed(relative), relative, counts);
        ++counts.folders;
        const bool isRoot = relative == rootText;
        const bool topLevel = isRoot || relative.rfind('\\') == rootText.size();

        std::vector<Pending> children;
        for (const std::string& child : folder.children)
            children.push_back({child, refNameOf(child)});

        const std::string name = relative.substr(relative.rfind('\\') + 1);
        std::string text = "<COMPONENT>\r\nNAME = \"" + name +
                           "\"\r\nCATEGORY = " + (topLevel ? "Module" : "MODULEPART") + "\r\nLOCALROOT = \"" +
                           relative + "\"\r\nREFNAME = \"" + current.refName + "\"\r\n[FILES]\r\n";
        for (const std::string& file : folder.files)
            text += "\"" + file + "\"\r\n";
        // ROOT's sub-folders are top-level components of their own already.
        if (!isRoot && !children.empty()) {
            text += "[PARTS]\r\n";
            for (const Pending& child : children)
                text += "\"" + child.refName + "\"\r\n";
        }
        text += "<ENDCOMPONENT>\r\n";

        const std::string cifName = "c" + std::to_string(++written) + ".cif";
        std::ofstream out(componentFolder / cifName, std::ios::binary);
        out << text;
        if (!out.flush())
            Fail("cannot write " + (componentFolder / cifName).string());
        veb += "\"" + std::string(kComponentFolder) + "\\" + cifName + "\" = \"1\"\r\n";

        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(std::move(*it));
    }

    std::ofstream out(projectPath, std::ios::binary);
    out << veb;
    if (!out.flush())
        Fail("cannot write " + projectPath.string());

    std::cerr << "describe_folder: " << projectPath.string() << ": " << counts.folders << " folders, " << counts.files
              << " files, " << counts.bytes << " bytes\n"
              << "describe_folder: left out: " << counts.badNames << " names a project cannot carry, "
              << counts.folderLinks << " symlinks to folders, " << counts.danglingLinks << " dangling symlinks, "
              << counts.otherKinds << " sockets, fifos or devices\n";
    return 0;
}
