#include "reader/error.h"
#include "reader/project_loader.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct Loaded {
    tCIFFiles table;
    std::vector<std::string> log;
    std::string error;
};

Loaded Load(const std::string& projectPath, tCIFFiles table = {})
{
    Loaded loaded{std::move(table), {}, {}};
    try {
        LoadProject(projectPath, loaded.table, [&](std::string_view line) { loaded.log.emplace_back(line); });
    } catch (const Error& error) {
        loaded.error = error.what();
    }
    return loaded;
}

std::string ComponentText(const std::string& refName, const std::string& parts = "")
{
    return "<COMPONENT>\nCATEGORY = Driver\nREFNAME = \"" + refName + "\"\n[FILES]\n\"" + refName +
           ".c\"\n[PARTS]\n" + parts + "<ENDCOMPONENT>\n";
}

TEST(LoadProject, WorkedExample)
{
    test::TempFolder folder;
    const std::string project = folder.Write("Demo.veb",
        "[PROJECT]\r\nNAME = \"Demo Board\"\r\n[FILES]\r\n\"Core\\Widget.cif\" = \"1\"\r\n"
        "\"Core\\Timer.cif\" = \"1\"\r\n\r\n");
    folder.Write("Core/Widget.cif", "<COMPONENT>\r\nREFNAME = \"Widget.Core\"\r\n[PARTS]\r\n\"Widget.Timer\"\r\n");
    folder.Write("Core/Timer.cif", "<COMPONENT>\r\nREFNAME = \"Widget.Timer\"\r\n[FILES]\r\n\"timer.c\"");

    const Loaded loaded = Load(project);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.log, (std::vector<std::string>{"Parsing " + project, "Parsing Core\\Widget.cif",
                                                     "Parsing Core\\Timer.cif"}));
    ASSERT_EQ(loaded.table.size(), 2u);
    EXPECT_EQ(loaded.table[0].FileName, folder.text() + "Core/Widget.cif");
    EXPECT_EQ(loaded.table[1].FileName, folder.text() + "Core/Timer.cif");
    EXPECT_EQ(loaded.table[1].Files, (std::vector<tFiles>{{"\"timer.c\"", ""}}));
    EXPECT_EQ(loaded.table[0].Parts[0].Index, 1); // a single part is linked as any other
}

TEST(LoadProject, LinksAfterReadingEverything)
{
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\na 1\nb 1\nc 1\n");
    folder.Write("a", ComponentText("A", "\"c\"\n\"B\"\n"));
    folder.Write("b", ComponentText("B"));
    folder.Write("c", ComponentText("C"));

    const Loaded loaded = Load(project);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.log.size(), 4u);
    EXPECT_EQ(loaded.table[0].Parts[0].Index, 2);
    EXPECT_EQ(loaded.table[0].Parts[1].Index, 1);
}

TEST(LoadProject, EmptyFilesSectionGivesAnEmptyTableAndAWord)
{
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n");
    const Loaded loaded = Load(project, tCIFFiles(3));
    EXPECT_EQ(loaded.log, (std::vector<std::string>{"Parsing " + project, "This may not be a project file: " +
                                                                             project + " lists no [FILES] entry"}));
    EXPECT_TRUE(loaded.table.empty());
}

TEST(LoadProject, ComponentFileOpenedAsAProjectIsOpenedWithAWord)
{
    test::TempFolder folder;
    // A component file's [FILES] entries are read as component files in turn.
    const std::string project = folder.Write("Widget.CIF", "REFNAME = \"W\"\n[FILES]\n\"w.c\"\n");
    folder.Write("w.c", "REFNAME = \"C\"\n");
    const Loaded loaded = Load(project);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.log, (std::vector<std::string>{"Parsing " + project, "This may not be a project file: " +
                                                                             project + " is named like a component file",
                                                     "Parsing w.c"}));
    EXPECT_EQ(loaded.table.size(), 1u);
}

TEST(LoadProject, MissingProjectLogsNothing)
{
    test::TempFolder folder;
    const Loaded loaded = Load(folder.text() + "none.veb");
    EXPECT_EQ(loaded.error, "Cannot open file \"" + folder.text() + "none.veb\". No such file or directory");
    EXPECT_TRUE(loaded.log.empty());
}

TEST(LoadProject, MissingComponentStopsWithTheLinesSoFar)
{
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"a\" 1\n\"Sub\\b\" 1\n\"c\" 1\n");
    folder.Write("a", ComponentText("A", "\"C\"\n\"A\"\n"));
    folder.Write("c", ComponentText("C"));

    const Loaded loaded = Load(project);
    EXPECT_EQ(loaded.error, "Cannot open file \"" + folder.text() + "Sub/b\". No such file or directory");
    EXPECT_EQ(loaded.log, (std::vector<std::string>{"Parsing " + project, "Parsing a"}));
    // The table holds what was read by then and the entry that failed, not room for all:
    // a huge project with a missing first entry must not take memory for every entry.
    ASSERT_EQ(loaded.table.size(), 2u);
    EXPECT_EQ(loaded.table[1], tCIFfile());
    EXPECT_EQ(loaded.table[0].Parts[1].Index, 0); // not linked: "A" would be 0 anyway, "C" would be 2
    EXPECT_EQ(loaded.table[0].Parts[0].Index, 0);
}

TEST(LoadProject, SecondProjectReplacesTheFirst)
{
    test::TempFolder folder;
    const std::string big = folder.Write("big.veb", "[PROJECT]\n[FILES]\na 1\nb 1\nc 1\n");
    const std::string small = folder.Write("small.veb", "[PROJECT]\n[FILES]\nc 1\n");
    folder.Write("a", ComponentText("A", "\"x\"\n\"y\"\n"));
    folder.Write("b", ComponentText("B"));
    folder.Write("c", ComponentText("C"));

    Loaded loaded = Load(big);
    loaded = Load(small, std::move(loaded.table));
    ASSERT_EQ(loaded.table.size(), 1u);
    EXPECT_EQ(loaded.table[0].RefName, "\"C\"");
    EXPECT_TRUE(loaded.table[0].Parts.empty());
}

TEST(LoadProject, FindsWindowsCasedComponents)
{
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"CORE\\widget.CIF\" 1\n");
    const std::string actual = folder.Write("Core/Widget.cif", ComponentText("W"));

    const Loaded loaded = Load(project);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.table[0].FileName, actual);
    EXPECT_EQ(loaded.log.back(), "Parsing CORE\\widget.CIF");
}

TEST(LoadProject, AmbiguousCaseIsNotGuessed)
{
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"CORE\\w.cif\" 1\n");
    folder.Write("Core/w.cif", ComponentText("W"));
    folder.Write("core/w.cif", ComponentText("W"));

    const Loaded loaded = Load(project);
    EXPECT_EQ(loaded.error, "Cannot open file \"" + folder.text() + "CORE/w.cif\". No such file or directory");
}

} // namespace
} // namespace tarnwick
