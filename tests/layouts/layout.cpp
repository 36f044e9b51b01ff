/*
 * Turns the description of a layout into real files, folders and links with MakeLayout, or into
 * shell lines that make the same by hand with ShellLines. Both take the project's own files from
 * ProjectEntries first and then the layout's entries in their order, so a hard link has to come
 * after the file it names. The two walks handle the same kinds of entry, and a change to one needs
 * its like in the other, or the reproduction shows another layout. MakeLayout throws on failure
 * and leaves what it had made so far.
 */
#include "layout.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarnwick::layouts {

namespace fs = std::filesystem;

namespace {

std::string ComponentText(const Component& component)
{
    std::string text =
        "<COMPONENT>\nREFNAME = \"" + component.refName + "\"\nLOCALROOT = \"" + component.localRoot + "\"\n[FILES]\n";
    for (const std::string& file : component.files)
        text += "\"" + file + "\"\n";
    return text;
}

// A link's text with "$R/" and "$D/" put back as the folders they stand for.
std::string LinkText(const LayoutFolders& folders, const std::string& link)
{
    // Only a marker at the very start counts. Taking off three characters removes the slash as
    // well, since a path that starts with one would replace the folder when joined to it. Other
    // text, such as "../a.c", is kept.
    if (link.rfind("$R/", 0) == 0)
        return (folders.root / link.substr(3)).string();
    if (link.rfind("$D/", 0) == 0)
        return (folders.elsewhere / link.substr(3)).string();
    return link;
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Writes a file that must not be there yet, never through a link in its place.
void WriteNewFile(const fs::path& path, const std::string& content, int64_t modified)
{
    // O_EXCL makes this fail when the name is taken, even by a link that leads nowhere. Two
    // entries that a file system takes for one name thus end in an error, not in one file written
    // over the other.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot make the file", path, errno);
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    // Kept here because close may change errno.
    const int error = errno;
    ::close(fd);
    if (!written)
        Fail("cannot write the file", path, error);
    // Zero stands for no time asked for, and the file keeps the one it got when written.
    if (modified == 0)
        return;
    // The time is in nanoseconds: 1'500'000'000 becomes 1 second and 500'000'000 nanoseconds.
    const timespec time{static_cast<time_t>(modified / 1'000'000'000), static_cast<long>(modified % 1'000'000'000)};
    const timespec times[2] = {time, time};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        Fail("cannot set the file's time", path, errno);
}

// text inside double quotes for the shell, where "$R/" and "$D/" at its start stay
// variables.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    size_t start = 0;
    // Looked for without the slash, as PlaceText gives a bare "$R" or "$D" for the folder itself.
    if (text.rfind("$R", 0) == 0 || text.rfind("$D", 0) == 0) {
        quoted += text.substr(0, 2);
        start = 2;
    }
    for (size_t i = start; i < text.size(); ++i) {
        // These four keep a meaning inside double quotes, so a$b is written as "a\$b".
        if (text[i] == '"' || text[i] == '\\' || text[i] == '$' || text[i] == '`')
            quoted.push_back('\\');
        quoted.push_back(text[i]);
    }
    return quoted + "\"";
}

std::string PlaceText(const Place& place)
{
    return (place.elsewhere ? "$D" : "$R") + (place.path.empty() ? std::string() : "/" + place.path);
}

// bytes as a printf format in single quotes, which prints them back exactly.
std::string PrintfFormat(const std::string& bytes)
{
    std::string format = "'";
    for (const char ch : bytes) {
        // Where char is signed, bytes from 128 up are negative; the cast lets them be compared and
        // printed as 128 to 255.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\n') {
            format += "\\n";
        } else if (ch == '\\') {
            format += "\\\\";
        } else if (ch == '%') {
            format += "%%";
        } else if (ch == '\'') {
            // Single quotes cannot hold a single quote, so the string is closed, an escaped quote
            // is added and the string is opened again.
            format += "'\\''";
        } else if (byte < 32 || byte >= 127) {
            char octal[8];
            // Always three digits, so that a digit after the byte is not read as part of it: byte
            // 1 followed by "7" gives \0017.
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            format += octal;
        } else {
            format.push_back(ch);
        }
    }
    return format + "'";
}

} // namespace

Place Child(const Place& place, const std::string& name)
{
    return {place.elsewhere, place.path.empty() ? name : place.path + "/" + name};
}

Place ParentOf(const Place& place)
{
    // The parent of "a/b" is "a", that of "a" is the empty path, the folder itself, and the folder
    // itself is its own parent.
    const size_t slash = place.path.rfind('/');
    return {place.elsewhere, slash == std::string::npos ? std::string() : place.path.substr(0, slash)};
}

std::vector<DiskEntry> ProjectEntries(const Layout& layout)
{
    std::vector<DiskEntry> entries;
    std::string project = "[PROJECT]\n[FILES]\n";
    for (const Component& component : layout.components) {
        project += "\"" + component.refName + ".cif\" 1\n";
        entries.push_back(DiskEntry::File({false, layout.projectFolder + "/" + component.refName + ".cif"},
                                          ComponentText(component)));
    }
    // Put in front only now, because its text is complete once the loop has gone through the
    // components.
    entries.insert(entries.begin(), DiskEntry::File({false, layout.ProjectFile()}, project));
    return entries;
}

fs::path PathOf(const LayoutFolders& folders, const Place& place)
{
    const fs::path& base = place.elsewhere ? folders.elsewhere : folders.root;
    // Joining an empty path would leave a slash at the end of base.
    return place.path.empty() ? base : base / place.path;
}

void MakeLayout(const Layout& layout, const LayoutFolders& folders)
{
    std::vector<DiskEntry> entries = ProjectEntries(layout);
    entries.insert(entries.end(), layout.entries.begin(), layout.entries.end());
    for (const DiskEntry& entry : entries) {
        const fs::path path = PathOf(folders, entry.place);
        // Folders above an entry are made as needed, so a layout need not list them.
        fs::create_directories(path.parent_path());
        switch (entry.kind) {
        case DiskEntry::Kind::Folder:
            // False from create_directory is fine when a folder is already there. symlink_status
            // does not follow links, so a link to a folder in this place is still an error.
            if (!fs::create_directory(path) && !fs::is_directory(fs::symlink_status(path)))
                Fail("cannot make the folder", path, EEXIST);
            break;
        case DiskEntry::Kind::File:
            WriteNewFile(path, entry.content, entry.modified);
            break;
        case DiskEntry::Kind::Symlink:
            fs::create_symlink(LinkText(folders, entry.link), path);
            break;
        case DiskEntry::Kind::HardLink:
            // The link's text is a path below the same one of the two folders as the entry, as a
            // hard link cannot cross file systems.
            fs::create_hard_link(PathOf(folders, {entry.place.elsewhere, entry.link}), path);
            break;
        }
    }
}

std::vector<std::string> ShellLines(const Layout& layout, bool rootIgnoresCase, bool elsewhereIgnoresCase)
{
    std::vector<std::string> lines;
    // $D is made only if the destination, an entry or a link's text needs it.
    bool usesElsewhere = layout.destination.elsewhere;
    for (const DiskEntry& entry : layout.entries)
        usesElsewhere = usesElsewhere || entry.place.elsewhere || entry.link.rfind("$D/", 0) == 0;
    lines.push_back(std::string("R=$(mktemp -d)") +
                    (rootIgnoresCase ? "  # on a file system that ignores letter case (FAT, exFAT)" : ""));
    if (usesElsewhere)
        lines.push_back(std::string("D=$(mktemp -d)  # on another file system") +
                        (elsewhereIgnoresCase ? ", one that ignores letter case (FAT, exFAT)" : ""));

    // mktemp has made these two already. insert tells whether a folder is new here, so mkdir is
    // written once for each.
    std::set<std::string> made = {"$R", "$D"};
    const auto makeFolderOf = [&](const Place& place) {
        const std::string folder = PlaceText(ParentOf(place));
        if (made.insert(folder).second)
            lines.push_back("mkdir -p " + Quoted(folder));
    };
    std::vector<DiskEntry> entries = ProjectEntries(layout);
    entries.insert(entries.end(), layout.entries.begin(), layout.entries.end());
    for (const DiskEntry& entry : entries) {
        makeFolderOf(entry.place);
        const std::string path = Quoted(PlaceText(entry.place));
        switch (entry.kind) {
        case DiskEntry::Kind::Folder:
            if (made.insert(PlaceText(entry.place)).second)
                lines.push_back("mkdir -p " + path);
            break;
        case DiskEntry::Kind::File:
            lines.push_back("printf " + PrintfFormat(entry.content) + " > " + path);
            if (entry.modified != 0) {
                char time[48];
                // The nine digits keep the zeros of the fraction: 5'000'000'007 gives
                // @5.000000007, where a plain 7 would mean seven tenths.
                std::snprintf(time, sizeof time, "@%lld.%09lld", static_cast<long long>(entry.modified / 1'000'000'000),
                              static_cast<long long>(entry.modified % 1'000'000'000));
                lines.push_back(std::string("touch -d ") + time + " " + path);
            }
            break;
        case DiskEntry::Kind::Symlink:
            // Quoted leaves a "$R" or "$D" at the start for the shell to fill in, which gives the
            // link the full path, as LinkText does.
            lines.push_back("ln -s " + Quoted(entry.link) + " " + path);
            break;
        case DiskEntry::Kind::HardLink:
            lines.push_back("ln " + Quoted(PlaceText({entry.place.elsewhere, entry.link})) + " " + path);
            break;
        }
    }

    const std::string copy = "tarnwick-cli copy " + Quoted(PlaceText({false, layout.ProjectFile()})) + " " +
                             Quoted(PlaceText(layout.destination)) + " --check p.veb" +
                             (layout.safeLinks ? " --safe-links" : "");
    lines.push_back(copy + " --dry-run");
    if (layout.appearance && layout.appearance->target) {
        // By the target's text, ".." and doubled separators resolved, as the copy reaches it.
        const std::string normal = fs::path(Child(layout.destination, *layout.appearance->target).path)
                                       .lexically_normal()
                                       .relative_path()
                                       .generic_string();
        const Place target = {layout.destination.elsewhere, normal};
        lines.push_back("# while the copy runs one file at a time, as its file number " +
                        std::to_string(layout.appearance->atFile) +
                        " (from 0) is being written, a user's file appears at its target:");
        // Written as a shell comment, since the moment has to be met by hand: running the lines as
        // they are copies without the user's file.
        lines.push_back("#   mkdir -p " + Quoted(PlaceText(ParentOf(target))) + " && printf " +
                        PrintfFormat(layout.appearance->content) + " > " + Quoted(PlaceText(target)));
    }
    // The same command as the dry run's but for the option, so both are given the same project,
    // destination and link setting.
    lines.push_back(copy);
    lines.push_back(std::string("ls -lR \"$R\"") + (usesElsewhere ? " \"$D\"" : ""));
    return lines;
}

} // namespace tarnwick::layouts
