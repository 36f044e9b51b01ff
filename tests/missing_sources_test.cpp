/*
 * Checks that FindMissingSources, which searches an open tree for source files that are not there
 * or cannot be read, agrees with the copy's dry run on the files, their order, the actions and the
 * reasons. A table of situations drives the main test: each row is written to disk as a project,
 * opened, possibly damaged after the open, then searched with two batch sizes and compared with
 * both a handwritten list and PlanCopy. Two smaller tests cover files shared by several nodes and
 * a search that is stopped.
 */
#include "copy/copy_plan.h"
#include "copy/missing_sources.h"
#include "platform/file_system.h"
#include "test_files.h"
#include "tree/check_propagation.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// A project P/p.veb whose components are given as "ref|local root|file|+part|...", a
// module part's as "part:ref|...", with the files on disk made by make, and afterOpen
// taking files away once the tree is open.
struct Situation {
    const char* name;
    std::vector<std::string> components;
    // Runs before the project is opened.
    std::function<void(const test::TempFolder&)> make;
    // May be empty, and is then skipped.
    std::function<void(const test::TempFolder&)> afterOpen;
    std::vector<std::string> marked; // paths below the test's folder, in the tree's order
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of the object's raw bytes.
void PrintTo(const Situation& situation, std::ostream* out) { *out << situation.name; }

// Writes one .cif file per description and a p.veb that lists them in the given order.
// "part:B|b|shared.c" becomes B.cif, marked as a module part, with local root "b" and one file. A
// description needs at least a ref and a root, its further fields must not be empty, and refs must
// differ because they name the files.
void WriteProject(const test::TempFolder& folder, const std::vector<std::string>& components)
{
    std::string project = "[PROJECT]\n[FILES]\n";
    for (const std::string& described : components) {
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            const size_t bar = described.find('|', start);
            // At the last field bar is npos, so the length is far too large and substr cuts it at
            // the end of the text, which gives the whole remainder.
            fields.push_back(described.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        std::string text = "<COMPONENT>\n";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (fields[0].rfind("part:", 0) == 0) {
            fields[0].erase(0, 5);
            text += "CATEGORY = MODULEPART\n";
        }
        text += "REFNAME = \"" + fields[0] + "\"\nLOCALROOT = \"" + fields[1] + "\"\n[FILES]\n";
        // The fields are gone through twice because files and parts belong to separate sections,
        // whatever order the description mixes them in.
        for (size_t i = 2; i < fields.size(); ++i)
            if (fields[i].front() != '+')
                text += "\"" + fields[i] + "\"\n";
        text += "[PARTS]\n";
        for (size_t i = 2; i < fields.size(); ++i)
            if (fields[i].front() == '+')
                text += "\"" + fields[i].substr(1) + "\"\n";
        folder.Write("P/" + fields[0] + ".cif", text);
        project += "\"" + fields[0] + ".cif\" = \"1\"\n";
    }
    folder.Write("P/p.veb", project);
}

const Situation kSituations[] = {
    {"a plain missing file beside a present one",
     {"A|src|here.c|gone.c"},
     [](const test::TempFolder& folder) { folder.Write("P/src/here.c", "x"); },
     {},
     {"P/src/gone.c"}},
    {"a file written in other letter case than on disk",
     {"A|Src|Main.C"},
     [](const test::TempFolder& folder) { folder.Write("P/src/main.c", "x"); },
     {},
     {}},
    {"a folder where a file should be: there, but not to be read as one",
     {"A|src|dir.c"},
     [](const test::TempFolder& folder) { fs::create_directories(folder.path() / "P/src/dir.c"); },
     {},
     {"P/src/dir.c"}},

    {"a link that leads nowhere",
     {"A|src|link.c"},
     [](const test::TempFolder& folder) {
         fs::create_directories(folder.path() / "P/src");
         // The target is relative to the link's own folder, P/src, where no such file is made.
         fs::create_symlink("nowhere.c", folder.path() / "P/src/link.c");
     },
     {},
     {"P/src/link.c"}},
    {"a .. through a folder that does not exist, resolved by its text",
     {"A|gone\\..\\b|x.c|y.c"},
     [](const test::TempFolder& folder) { folder.Write("P/b/x.c", "x"); },
     {},
     {"P/gone/../b/y.c"}},
    {"a .. leading out of the project folder: refused, not missing",
     {"A|..\\out|x.c"},
     [](const test::TempFolder&) {},
     {},
     {}},
    {"a component file gone since the open, its part's file shared by two nodes",
     {"A|a|+B", "C|c|+B", "part:B|b|shared.c"},
     [](const test::TempFolder&) {},
     [](const test::TempFolder& folder) { fs::remove(folder.path() / "P/C.cif"); },
     {"P/b/shared.c", "P/C.cif", "P/b/shared.c"}},
};

class MissingSourcesTest : public testing::TestWithParam<Situation> {};

// Path below the folder, outcome, reason.
using Marks = std::vector<std::tuple<std::string, PlannedAction, std::string>>;

// What the copy's dry run calls missing or fails to read on the source's side, every
// node checked, with its reasons.
Marks PlannedMissing(ComponentTree& tree, const test::TempFolder& folder)
{
    // The plan covers checked nodes only, while the search looks at all of them; checking
    // everything makes the two comparable.
    SetBranch(tree, tree.GetFirstNode(), true);
    Marks missing;
    // A failure at the target is left out, since the search looks at sources only. The target
    // folder is just a name here: planning writes nothing to it.
    for (const PlannedCopy& planned : PlanCopy(tree, folder.text() + "out"))
        if (planned.action == PlannedAction::Missing || (planned.action == PlannedAction::Failed && !planned.atTarget))
            missing.emplace_back(test::Slashes(planned.source).substr(folder.text().size()), planned.action,
                                 planned.reason);
    return missing;
}

TEST_P(MissingSourcesTest, MarksWhatTheCopyCallsMissing)
{
    // One row needs a link, so without symlinks the rows are all skipped.
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    const Situation& situation = GetParam();
    const test::TempFolder folder;
    WriteProject(folder, situation.components);
    situation.make(folder);
    test::Opened opened = test::Open(folder.text() + "P/p.veb");
    // Calling an empty std::function would throw std::bad_function_call.
    if (situation.afterOpen)
        situation.afterOpen(folder);

    // Handed over node by node and all at once, the same nodes in the same order.
    std::vector<Marks> found;
    // The larger size exceeds the node count of every situation, so everything arrives in one
    // batch.
    for (const size_t batchNodes : {size_t{1}, size_t{4096}}) {
        // The reference is used only within this round; the next emplace_back may move the
        // elements.
        Marks& marks = found.emplace_back();
        size_t batches = 0;
        EXPECT_TRUE(FindMissingSources(
            opened.tree,
            [&](std::vector<MissingSource>& batch) {
                ++batches;
                for (const MissingSource& missing : batch)
                    marks.emplace_back(test::Slashes(opened.tree.Path(missing.node)).substr(folder.text().size()),
                                       missing.action, missing.reason);
            },
            {nullptr, batchNodes}));
        // Nodes handed over one at a time give one call per mark. In the large batch the bool
        // counts as 1 if anything was found and 0 if not, so an empty batch is never handed over.
        EXPECT_EQ(batches, batchNodes == 1 ? marks.size() : !marks.empty()) << "every " << batchNodes << " nodes";
    }
    std::vector<std::string> paths;
    for (const auto& [path, action, reason] : found.front())
        paths.push_back(path);
    // The handwritten list guards against the search and the dry run being wrong in the same way.
    EXPECT_EQ(paths, situation.marked);
    EXPECT_EQ(found.back(), found.front());
    // The same files as the copy, in its words.
    EXPECT_EQ(found.front(), PlannedMissing(opened.tree, folder));
}

INSTANTIATE_TEST_SUITE_P(Situations, MissingSourcesTest, testing::ValuesIn(kSituations),
                         [](const testing::TestParamInfo<Situation>& info) {
                             // Test names may hold only letters, digits and underscores, so "a ..
                             // through" becomes "a____through". Names in the table must still
                             // differ after this.
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The nodes of a shared part name its files again: each file is the first of its name
// once, at the first node that names it, and every node gets the verdict of that look.
TEST(MissingSourcesShared, OnlyTheFirstNodeOfAFileIsItsFirst)
{
    const test::TempFolder folder;
    // A and C both include part B, so each of its two files hangs below two nodes.
    WriteProject(folder, {"A|a|+B", "C|c|+B", "part:B|b|one.c|two.c"});
    const test::Opened opened = test::Open(folder.text() + "P/p.veb");
    std::vector<std::pair<std::string, bool>> found;
    EXPECT_TRUE(FindMissingSources(opened.tree, [&](std::vector<MissingSource>& batch) {
        for (const MissingSource& missing : batch) {
            found.emplace_back(test::Slashes(opened.tree.Path(missing.node)).substr(folder.text().size()),
                               missing.firstOfFile);
            EXPECT_EQ(missing.action, PlannedAction::Missing);
        }
    }));
    // Tree order: the nodes below A come first and carry the mark, those below C repeat the files.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"P/b/one.c", true}, {"P/b/two.c", true}, {"P/b/one.c", false}, {"P/b/two.c", false}};
    EXPECT_EQ(found, expected);
}

TEST(MissingSourcesStop, AStoppedSearchHandsNothingOver)
{
    const test::TempFolder folder;
    WriteProject(folder, {"A|src|gone.c"});
    const test::Opened opened = test::Open(folder.text() + "P/p.veb");
    const std::atomic<bool> stop{true};
    bool handed = false;
    // False tells the caller that the search did not finish. With batches of one node, even a
    // single result found before the stop was noticed would have been handed over.
    EXPECT_FALSE(FindMissingSources(
        opened.tree, [&](std::vector<MissingSource>&) { handed = true; }, {&stop, 1}));
    EXPECT_FALSE(handed);
}

} // namespace
} // namespace tarnwick
