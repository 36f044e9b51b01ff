/*
 * Builds small projects on disk, with the verdicts their files should get and the contents that
 * should be there after the copy. A situation's function writes into the temporary folder; the
 * test then opens the project, copies to the destination named beside it and compares. Both paths
 * are relative to that folder, an empty destination being the folder itself, and Below and
 * RelativeTo translate between such texts and full paths.
 */
#include "copy_situations.h"

#include <chrono>
#include <filesystem>
#include <tuple>

namespace tarnwick::test {

namespace {

namespace fs = std::filesystem;

std::string Component(const std::string& ref, const std::string& root, const std::vector<std::string>& files)
{
    std::string text = "<COMPONENT>\nREFNAME = \"" + ref + "\"\nLOCALROOT = \"" + root + "\"\n[FILES]\n";
    for (const std::string& file : files)
        text += "\"" + file + "\"\n";
    return text;
}

// A source and its target, edited at the target a minute after the source was written.
void MakeNewerTarget(const TempFolder& folder)
{
    WriteProject(folder, "P/p.veb", {{"A", "src", {"cfg.h"}}});
    folder.Write("P/src/cfg.h", "#define RATE 9600");
    folder.Write("out/src/cfg.h", "#define RATE 115200 // edited here");
    // Only the distance between the two times matters, since the clock's epoch differs between
    // libraries. A minute is far more than the 2 s a coarse file system may add.
    const auto written = fs::file_time_type(std::chrono::seconds(1'700'000'000));
    fs::last_write_time(folder.path() / "P/src/cfg.h", written);
    fs::last_write_time(folder.path() / "out/src/cfg.h", written + std::chrono::seconds(60));
}

} // namespace

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Situation.
void PrintTo(const Situation& situation, std::ostream* out) { *out << situation.name; }

void WriteProject(const TempFolder& folder, const std::string& project,
                  const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>& components)
{
    std::string text = "[PROJECT]\n[FILES]\n";
    for (const auto& [ref, root, files] : components) {
        text += "\"" + ref + ".cif\" 1\n";
        // Component files go beside the project: "P/p.veb" gives "P/". Without a slash rfind
        // returns npos, which plus 1 wraps to 0, and the file lands in the folder's root. The
        // sources themselves are not written here.
        folder.Write(project.substr(0, project.rfind('/') + 1) + ref + ".cif", Component(ref, root, files));
    }
    folder.Write(project, text);
}

// Sources that could stand for each other's targets differ in size: a target with its
// source's size and time counts as up to date, and files written in one moment may share
// a time.
const std::vector<Situation> kSituations = {
    {"temporary-like sources in a folder written into",
     [](const TempFolder& folder) {
         // a.c goes to P/src/src/a.c, into the folder that holds B's sources. Names that look like
         // temporary files must survive there, as must the unlisted one in P/src/src/src, where
         // B's files go.
         WriteProject(folder, "P/p.veb",
                      {{"A", "src", {"a.c"}}, {"B", "src\\src", {".cfg.tarnwick-1", ".tarnwick-0badcafe", "x.c"}}});
         folder.Write("P/src/a.c", "a");
         folder.Write("P/src/src/.cfg.tarnwick-1", "cfg");
         folder.Write("P/src/src/.tarnwick-0badcafe", "badcafe");
         folder.Write("P/src/src/x.c", "x");
         folder.Write("P/src/src/src/.tarnwick-12345678", "a user's file");
     },
     "P/p.veb",
     "P/src",
     false,
     {{"P/src/a.c", "new"},
      {"P/src/src/.cfg.tarnwick-1", "new"},
      {"P/src/src/.tarnwick-0badcafe", "new"},
      {"P/src/src/x.c", "new"}},
     {{"P/src/src/.cfg.tarnwick-1", "cfg"},
      {"P/src/src/.tarnwick-0badcafe", "badcafe"},
      {"P/src/src/src/.tarnwick-12345678", "a user's file"}}},
    {"a destination inside the project, a source written in other letter case",
     [](const TempFolder& folder) {
         // A's x.c would land on P/src/src/x.c, which the project knows as X.C. Comparing texts
         // letter by letter would miss that it is B's source.
         WriteProject(folder, "P/p.veb", {{"A", "src", {"x.c"}}, {"B", "src\\src", {"X.C"}}});
         folder.Write("P/src/x.c", "A's, longer");
         folder.Write("P/src/src/x.c", "B's");
     },
     "P/p.veb",
     "P/src",
     false,
     {{"P/src/x.c", "refused"}, {"P/src/src/x.c", "new"}},
     {{"P/src/src/x.c", "B's"}, {"P/src/src/src/x.c", "B's"}}},
    {"a destination inside the project, a source that is a link",
     [](const TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "src", {"x.c"}}, {"B", "src\\src", {"x.c"}}});
         folder.Write("P/src/x.c", "A's");
         folder.Write("P/common/x.c", "common");
         fs::create_directories(folder.path() / "P/src/src");
         // A's target is this link. The file behind it lies elsewhere, but replacing the link or
         // writing through it would change what B reads.
         fs::create_symlink("../../common/x.c", folder.path() / "P/src/src/x.c");
     },
     "P/p.veb",
     "P/src",
     false,
     {{"P/src/x.c", "refused"}, {"P/src/src/x.c", "new"}},
     {{"P/common/x.c", "common"}}},
    {"a .. after a folder that does not exist, read by its text",
     [](const TempFolder& folder) {
         // P/gone is not there, so the system could not open P/gone/../b/x.c; taken as text it is
         // P/b/x.c, and the target D/gone/../b/x.c becomes D/b/x.c.
         WriteProject(folder, "P/p.veb", {{"G", "gone\\..\\b", {"x.c"}}});
         folder.Write("P/b/x.c", "b's own");
     },
     "P/p.veb",
     "D",
     false,
     {{"P/gone/../b/x.c", "new"}},
     {{"D/b/x.c", "b's own"}}},
    {"the project folder as destination, with .. after a link, read by its text",
     [](const TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"C", "b", {"x.c"}}, {"L", "lnk\\..\\b", {"x.c"}}});
         folder.Write("P/b/x.c", "b's own");
         folder.Write("P/deep/b/x.c", "deep b's");
         fs::create_directories(folder.path() / "P/deep/er");
         // To the system lnk/.. is the parent of deep/er, so lnk/../b/x.c would be P/deep/b/x.c.
         // Read as text it is P/b/x.c, which is its own target here, hence same.
         fs::create_directory_symlink("deep/er", folder.path() / "P/lnk");
     },
     "P/p.veb",
     "P",
     false,
     {{"P/b/x.c", "same"}, {"P/lnk/../b/x.c", "same"}},
     {{"P/b/x.c", "b's own"}, {"P/deep/b/x.c", "deep b's"}}},
    {"a destination above the project",
     [](const TempFolder& folder) {
         // A's file goes to lib/x.c, a fresh place above the project, but B's is aimed at
         // fw/lib/x.c, which is A's source.
         WriteProject(folder, "fw/p.veb", {{"A", "lib", {"x.c"}}, {"B", "fw\\lib", {"x.c"}}});
         folder.Write("fw/lib/x.c", "A's, longer");
         folder.Write("fw/fw/lib/x.c", "B's");
     },
     "fw/p.veb",
     "",
     false,
     {{"fw/lib/x.c", "new"}, {"fw/fw/lib/x.c", "refused"}},
     {{"fw/lib/x.c", "A's, longer"}, {"lib/x.c", "A's, longer"}}},
    {"a missing source whose target folder is a link",
     [](const TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "sub", {"gone.c"}}});
         fs::create_directories(folder.path() / "out");
         fs::create_directories(folder.path() / "elsewhere");
         // The target folder leads out of the destination, yet the verdict is about the source,
         // which does not exist.
         fs::create_directory_symlink(folder.path() / "elsewhere", folder.path() / "out/sub");
     },
     "P/p.veb",
     "out",
     false,
     {{"P/sub/gone.c", "missing"}},
     {}},
    {"a missing source makes no folder",
     [](const TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "sub\\deeper", {"gone.c"}}});
         fs::create_directories(folder.path() / "out");
     },
     "P/p.veb",
     "out",
     false,
     {{"P/sub/deeper/gone.c", "missing"}},
     {}},
    {"a folder in a target's place fails the file, both naming the target",
     [](const TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "src", {"a.c"}}});
         folder.Write("P/src/a.c", "a");
         fs::create_directories(folder.path() / "out/src/a.c/in-the-way");
     },
     "P/p.veb",
     "out",
     false,
     {{"P/src/a.c", "failed"}},
     {}},
    {"a source leading outside, refused on request even when its target is up to date",
     [](const TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "src", {"secret.h"}}});
         folder.Write("secret/secret.h", "outside");
         fs::create_directories(folder.path() / "P/src");
         fs::create_symlink(folder.path() / "secret/secret.h", folder.path() / "P/src/secret.h");
         folder.Write("out/src/secret.h", "outside");
         // Same size and same time would make the target up to date; the refusal has to be decided
         // before that.
         fs::last_write_time(folder.path() / "out/src/secret.h",
                             fs::last_write_time(folder.path() / "secret/secret.h"));
     },
     "P/p.veb",
     "out",
     true,
     {{"P/src/secret.h", "refused"}},
     {}},
    {"a link in the middle of a source's chain is part of that source",
     [](const TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "src", {"a.c"}}, {"B", "", {"b.c"}}});
         folder.Write("P/src/c.c", "c's");
         // The chain is a.c, b.c, c.c. B's file would replace the middle link and change what a.c
         // leads to. Its empty local root is why the expected source reads P//b.c.
         fs::create_symlink("b.c", folder.path() / "P/src/a.c");
         fs::create_symlink("c.c", folder.path() / "P/src/b.c");
         folder.Write("P/b.c", "B's, longer");
     },
     "P/p.veb",
     "P/src",
     false,
     {{"P/src/a.c", "new"}, {"P//b.c", "refused"}},
     {{"P/src/a.c", "c's"}, {"P/src/src/a.c", "c's"}}},
    {"a link to a folder on the way to sources is part of them",
     [](const TempFolder& folder) {
         WriteProject(folder, "fw/p.veb", {{"A", "lib", {"x.c"}}, {"B", "fw", {"lib"}}});
         folder.Write("fw/real/x.c", "x's");
         fs::create_directory_symlink("real", folder.path() / "fw/lib");
         // This file's target is fw/lib, the link through which A reaches x.c; replacing it would
         // cut A off from its source.
         folder.Write("fw/fw/lib", "a file named like the link");
     },
     "fw/p.veb",
     "",
     false,
     {{"fw/lib/x.c", "new"}, {"fw/fw/lib", "refused"}},
     {{"fw/lib/x.c", "x's"}, {"lib/x.c", "x's"}}},
    {"a destination above the project never replaces a file in the project's folder",
     [](const TempFolder& folder) {
         // notes.txt is aimed at fw/notes.txt, which no component lists. It is refused all the
         // same, because it lies in the project's folder; src/a.c lands outside it and is copied.
         WriteProject(folder, "fw/p.veb", {{"A", "fw", {"notes.txt"}}, {"B", "src", {"a.c"}}});
         folder.Write("fw/fw/notes.txt", "the component's notes");
         folder.Write("fw/notes.txt", "the user's own notes, not a source");
         folder.Write("fw/src/a.c", "a");
     },
     "fw/p.veb",
     "",
     false,
     {{"fw/fw/notes.txt", "refused"}, {"fw/src/a.c", "new"}},
     {{"fw/notes.txt", "the user's own notes, not a source"}, {"src/a.c", "a"}}},
    {"a target a second older than its source, with its size, is out of date where times are fine",
     [](const TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "src", {"gen.h"}}});
         folder.Write("P/src/gen.h", "#define BUILD 8");
         folder.Write("out/src/gen.h", "#define BUILD 7");
         const auto whole = fs::file_time_type(std::chrono::seconds(1'700'000'001));
         fs::last_write_time(folder.path() / "P/src/gen.h", whole);
         // Both texts have 15 bytes. An odd second less one is also what FAT's two-second steps
         // would make of the source time, so the verdict depends on knowing that this file system
         // stores finer times.
         fs::last_write_time(folder.path() / "out/src/gen.h", whole - std::chrono::seconds(1));
     },
     "P/p.veb",
     "out",
     false,
     {{"P/src/gen.h", "overwrite"}},
     {{"out/src/gen.h", "#define BUILD 8"}}},
    {"a source written in other letter case after a .., which a target would replace",
     [](const TempFolder& folder) {
         // Component A's file fw/A.cif is aimed at fw/Src/A.cif. B names that file
         // lib\..\src\A.cif, so the match needs both the .. resolved and letter case ignored. b.c
         // is never written and, not being expected, is not compared.
         WriteProject(folder, "fw/p.veb", {{"A", "dir", {"b.c"}}, {"B", "lib\\..\\src", {"A.cif"}}});
         folder.Write("fw/Src/A.cif", "B's source");
     },
     "fw/p.veb",
     "fw/Src",
     false,
     {{"fw/A.cif", "refused"}, {"fw/Src/A.cif", "new"}},
     {{"fw/Src/A.cif", "B's source"}, {"fw/Src/Src/A.cif", "B's source"}}},
    {"a source that an earlier file of the copy writes",
     [](const TempFolder& folder) {
         WriteProject(folder, "fw/p.veb", {{"A", "src\\sub", {"A.cif"}}});
         // Only the folder exists at first. The component file fw/A.cif is copied to
         // fw/src/sub/A.cif, which then serves as A's source, so the dry run has to foresee it as
         // new and not missing.
         folder.Write("fw/src/sub/.keep", "");
     },
     "fw/p.veb",
     "fw/src/sub",
     false,
     {{"fw/src/sub/A.cif", "new"}},
     {}},
    {"a target edited after its source was copied is overwritten",
     [](const TempFolder& folder) { MakeNewerTarget(folder); },
     "P/p.veb",
     "out",
     false,
     {{"P/src/cfg.h", "overwrite"}},
     {{"out/src/cfg.h", "#define RATE 9600"}}},
    {"a target edited after its source was copied is kept on request",
     [](const TempFolder& folder) { MakeNewerTarget(folder); },
     "P/p.veb",
     "out",
     false,
     {{"P/src/cfg.h", "kept"}},
     {{"out/src/cfg.h", "#define RATE 115200 // edited here"}},
     true},
};

std::string Below(const TempFolder& folder, const std::string& relative)
{
    std::string text = folder.text() + relative;
    if (!relative.empty() && text.back() == '/')
        text.pop_back();
    // folder.text() ends in a slash, so for an empty relative path that last character is cut off;
    // either way the result has no trailing slash.
    return relative.empty() ? folder.text().substr(0, folder.text().size() - 1) : text;
}

std::string RelativeTo(const TempFolder& folder, std::string path)
{
    path = Slashes(path);
    // rfind from position 0 is a prefix test. A path outside the folder comes back whole, with
    // forward slashes.
    return path.rfind(folder.text(), 0) == 0 ? path.substr(folder.text().size()) : path;
}

} // namespace tarnwick::test
