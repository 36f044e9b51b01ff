/*
 * Each test writes a project and its component files into a temporary folder, loads it and
 * compares what comes out: the table of component records, the log lines and the error text. A
 * load reads the project file, then the listed component files in order, and links parts to table
 * positions at the end. Load wraps this for most tests; those that watch the texts read or the
 * unreadable entries call LoadProject themselves with a LoadWatch. Inputs that could block or
 * never end are opened in a child process.
 */
#include "reader/error.h"
#include "reader/project_loader.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// What one load left behind. An empty error means success; after a failure the table and the log
// still hold what had been reached, and the tests of failing loads look at both.
struct Loaded {
    tCIFFiles table;
    std::vector<std::string> log;
    std::string error;
};

// Takes a table to start from, so that a test can pass in a filled one and see it replaced. Only
// Error is turned into text, with forward slashes; any other exception goes on to the test
// framework and fails the test.
Loaded Load(const std::string& projectPath, tCIFFiles table = {})
{
    Loaded loaded{std::move(table), {}, {}};
    try {
        // The lines arrive as views, so each is copied into a string that outlives the call.
        LoadProject(projectPath, loaded.table, [&](std::string_view line) { loaded.log.emplace_back(line); });
    } catch (const Error& error) {
        loaded.error = test::Slashes(error.what());
    }
    return loaded;
}

// Gives a component whose one source is named after it: "A" lists "A.c". The parts text goes in as
// it is, so it has to be whole lines, each with its line break, or <ENDCOMPONENT> would run on
// from the last part.
std::string ComponentText(const std::string& refName, const std::string& parts = "")
{
    return "<COMPONENT>\nCATEGORY = Driver\nREFNAME = \"" + refName + "\"\n[FILES]\n\"" + refName + ".c\"\n[PARTS]\n" +
           parts + "<ENDCOMPONENT>\n";
}

TEST(LoadProject, WorkedExample)
{
    test::TempFolder folder;
    const std::string project =
        folder.Write("Demo.veb", "[PROJECT]\r\nNAME = \"Demo Board\"\r\n[FILES]\r\n\"Core\\Widget.cif\" = \"1\"\r\n"
                                 "\"Core\\Timer.cif\" = \"1\"\r\n\r\n");
    folder.Write("Core/Widget.cif", "<COMPONENT>\r\nREFNAME = \"Widget.Core\"\r\n[PARTS]\r\n\"Widget.Timer\"\r\n");
    folder.Write("Core/Timer.cif", "<COMPONENT>\r\nREFNAME = \"Widget.Timer\"\r\n[FILES]\r\n\"timer.c\"");

    const Loaded loaded = Load(project);
    ASSERT_EQ(loaded.error, "");
    // The log names component files as the project writes them, while the records below hold the
    // full path.
    EXPECT_EQ(loaded.log,
              (std::vector<std::string>{"Parsing " + project, "Parsing Core\\Widget.cif", "Parsing Core\\Timer.cif"}));
    ASSERT_EQ(loaded.table.size(), 2u);
    EXPECT_EQ(test::Slashes(loaded.table[0].FileName), folder.text() + "Core/Widget.cif");
    EXPECT_EQ(test::Slashes(loaded.table[1].FileName), folder.text() + "Core/Timer.cif");
    // Values keep their quotes in the table, and a source without a value has an empty second
    // text. The name is also the last thing in Timer.cif, with no line break after it, and is
    // still read whole.
    EXPECT_EQ(loaded.table[1].Files, (std::vector<tFiles>{{"\"timer.c\"", ""}}));
    EXPECT_EQ(loaded.table[0].Parts[0].Index, 1); // a single part is linked as any other
}

TEST(LoadProject, LinksAfterReadingEverything)
{
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\na 1\nb 1\nc 1\n");
    // A names its parts before either of their files is read, so links can be made only after the
    // last component. "c" finds the reference name C in spite of its letter case and gets table
    // position 2; "B" gets 1.
    folder.Write("a", ComponentText("A", "\"c\"\n\"B\"\n"));
    folder.Write("b", ComponentText("B"));
    folder.Write("c", ComponentText("C"));

    const Loaded loaded = Load(project);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.log.size(), 4u);
    EXPECT_EQ(loaded.table[0].Parts[0].Index, 2);
    EXPECT_EQ(loaded.table[0].Parts[1].Index, 1);
}

TEST(LoadProject, ContentWithNoFilesEntryGivesAnEmptyTableAndAWord)
{
    // Bytes from 1 to 255 in a fixed jumble, as an executable or an image holds them.
    std::string binary;
    // The seed is fixed and uint32_t wraps around by definition, so the bytes are the same on each
    // run. (state >> 16) % 255 gives 0 to 254, and adding 1 keeps NUL out; the cases that need a
    // NUL place it themselves.
    for (uint32_t state = 12345; binary.size() < 65536;) {
        state = state * 1103515245 + 12345;
        binary.push_back(static_cast<char>(1 + (state >> 16) % 255));
    }
    ASSERT_EQ(binary.find('\0'), std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The last two list a component that does not exist behind a NUL: reading past the
    // NUL would make the open fail.
    const std::string listing = "\r\n[PROJECT]\r\n[FILES]\r\nmissing 1\r\n";
    // The literal is split after \x7f because E is a hex digit, which the escape would otherwise
    // take in. The count of 8 keeps the final NUL; a string made from the bare pointer would stop
    // before it.
    const std::vector<Case> cases = {
        {"an empty [FILES] section", "[PROJECT]\n[FILES]\n"},
        {"binary bytes", binary},
        {"NUL in the first byte", std::string(1, '\0') + listing},
        {"binary with a NUL after its header", std::string("\x7f"
                                                           "ELF\x02\x01\x01\0",
                                                           8) +
                                                   binary + listing},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string project = folder.Write("p.veb", c.bytes);
        // The table starts with three records, so finding it empty afterwards shows that the load
        // cleared it.
        const Loaded loaded = Load(project, tCIFFiles(3));
        EXPECT_EQ(loaded.error, "") << c.name;
        // A project without entries is no error: the load succeeds and tells its doubt in the log.
        EXPECT_EQ(loaded.log, (std::vector<std::string>{"Parsing " + project, "This may not be a project file: " +
                                                                                  project + " lists no [FILES] entry"}))
            << c.name;
        EXPECT_TRUE(loaded.table.empty()) << c.name;
    }
}

// The upper-case extension shows that a component file's name is recognised whatever its letter
// case. The doubt is logged after the project's own line and before the first component, and the
// load then goes on as usual.
TEST(LoadProject, ComponentFileOpenedAsAProjectIsOpenedWithAWord)
{
    test::TempFolder folder;
    // A component file's [FILES] entries are read as component files in turn.
    const std::string project = folder.Write("Widget.CIF", "REFNAME = \"W\"\n[FILES]\n\"w.c\"\n");
    folder.Write("w.c", "REFNAME = \"C\"\n");
    const Loaded loaded = Load(project);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.log,
              (std::vector<std::string>{
                  "Parsing " + project,
                  "This may not be a project file: " + project + " is named like a component file", "Parsing w.c"}));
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
    // There is no line for Sub\b: with no callback for unreadable files the load ends at that
    // entry without logging it, and c is not reached.
    EXPECT_EQ(loaded.log, (std::vector<std::string>{"Parsing " + project, "Parsing a"}));
    // The table holds what was read by then and the entry that failed, not room for all:
    // a huge project with a missing first entry must not take memory for every entry.
    ASSERT_EQ(loaded.table.size(), 2u);
    // The entry that failed has its place in the table, but only as a default record.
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
    // The big project's three records go in with the table. Position 0 held A with two parts, and
    // neither they nor the other two records may show through once C takes that place.
    loaded = Load(small, std::move(loaded.table));
    ASSERT_EQ(loaded.table.size(), 1u);
    EXPECT_EQ(loaded.table[0].RefName, "\"C\"");
    EXPECT_TRUE(loaded.table[0].Parts.empty());
}

TEST(LoadProject, ComponentFileListedAgainIsReadOnceAndShared)
{
    test::TempFolder folder;
    // The file a is listed plain, quoted and plain again; quotes do not make it another file.
    const std::string projectText = "[PROJECT]\n[FILES]\na 1\nb 1\n\"a\" 1\na 1\n";
    const std::string project = folder.Write("p.veb", projectText);
    const std::string aText = ComponentText("A", "\"B\"\n\"A\"\n");
    folder.Write("a", aText);
    folder.Write("b", ComponentText("B"));

    std::vector<std::string> textsOf;
    LoadWatch watch;
    // The callback gets the text of each file as it is read, the project's included, so the number
    // of calls tells the number of reads. The length stands in for the text in the comparison
    // below.
    watch.onText = [&](const tCIFfile& record, std::string bytes) {
        textsOf.push_back(test::Slashes(record.FileName) + " " + std::to_string(bytes.size()));
    };
    tCIFFiles table;
    std::vector<std::string> log;
    LoadProject(
        project, table, [&](std::string_view line) { log.emplace_back(line); }, watch);

    // Every entry is told of and holds its file's values, in the project's order...
    EXPECT_EQ(log,
              (std::vector<std::string>{"Parsing " + project, "Parsing a", "Parsing b", "Parsing a", "Parsing a"}));
    ASSERT_EQ(table.size(), 4u);
    for (const size_t entry : {0, 2, 3}) {
        EXPECT_EQ(test::Slashes(table[entry].FileName), folder.text() + "a") << entry;
        EXPECT_EQ(table[entry].RefName, "\"A\"") << entry;
        EXPECT_EQ(table[entry].Files, (std::vector<tFiles>{{"\"A.c\"", ""}})) << entry;
        // The part "A" is linked to 0, the first of the three entries that hold the component, and
        // not to 2 or 3.
        EXPECT_EQ(table[entry].Parts, (std::vector<tParts>{{"\"B\"", 1}, {"\"A\"", 0}})) << entry;
    }
    // ...but the file listed three times was read once, and its entries hold one record.
    EXPECT_EQ(&table[2], &table[0]);
    // Comparing addresses tells a shared record from an equal copy, which the value checks above
    // cannot do.
    EXPECT_EQ(&table[3], &table[0]);
    EXPECT_NE(&table[1], &table[0]);
    EXPECT_EQ(textsOf, (std::vector<std::string>{
                           test::Slashes(project) + " " + std::to_string(projectText.size()),
                           folder.text() + "a " + std::to_string(aText.size()),
                           folder.text() + "b " + std::to_string(ComponentText("B").size()),
                       }));
}

TEST(LoadProject, ProjectThatListsItselfSharesOneRecord)
{
    test::TempFolder folder;
    std::string text = "[PROJECT]\n[FILES]\n";
    // The project names its own file 500 times. Read as a component, that file again has 500
    // entries, but these are kept as its sources and not opened in turn, so the load comes to an
    // end.
    for (int i = 0; i < 500; ++i)
        text += "\"self.veb\" 1\n";
    const std::string project = folder.Write("self.veb", text);

    const Loaded loaded = Load(project);
    ASSERT_EQ(loaded.error, "");
    // One line for the project and one for each of its 500 entries, although the entries share a
    // record.
    EXPECT_EQ(loaded.log.size(), 501u);
    ASSERT_EQ(loaded.table.size(), 500u);
    // One record of 500 entries, not 500 of them: the table takes room for each entry,
    // not for the whole file once per entry.
    EXPECT_EQ(loaded.table[0].Files.size(), 500u);
    // ASSERT stops at the first entry that differs instead of printing up to 500 failures.
    for (const tCIFfile& entry : loaded.table)
        ASSERT_EQ(&entry, &loaded.table[0]);
}

TEST(LoadProject, UnreadableComponentListedAgainIsToldForEachEntry)
{
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\ngone 1\nb 1\ngone 1\n");
    folder.Write("b", ComponentText("B"));

    std::vector<std::string> told;
    LoadWatch watch;
    // With this callback set, a component that cannot be opened no longer ends the load. It gets
    // the entry's position, counted from 0, and reading goes on with the next entry.
    watch.onUnreadable = [&](size_t entry, const std::string& path, const std::string& why) {
        told.push_back(std::to_string(entry) + " " + test::Slashes(path) + ": " + test::Slashes(why));
    };
    tCIFFiles table;
    std::vector<std::string> log;
    LoadProject(
        project, table, [&](std::string_view line) { log.emplace_back(line); }, watch);

    const std::string gone = folder.text() + "gone";
    const std::string why = "Cannot open file \"" + gone + "\". No such file or directory";
    EXPECT_EQ(told, (std::vector<std::string>{"0 " + gone + ": " + why, "2 " + gone + ": " + why}));
    // Unlike in a load that stops, an unreadable entry has its Parsing line here, once for each
    // time it is listed.
    EXPECT_EQ(log, (std::vector<std::string>{"Parsing " + project, "Parsing gone", "Parsing b", "Parsing gone"}));
    ASSERT_EQ(table.size(), 3u);
    // The unreadable entry keeps its place and its path but has no values, so table positions stay
    // in step with the project's list.
    EXPECT_EQ(test::Slashes(table[2].FileName), gone);
    EXPECT_TRUE(table[2].RefName.empty() && table[2].Files.empty());
}

TEST(LoadProject, FindsWindowsCasedComponents)
{
#ifdef _WIN32
    GTEST_SKIP() << "the file system ignores letter case: the path opens as written";
#endif
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"CORE\\widget.CIF\" 1\n");
    const std::string actual = folder.Write("Core/Widget.cif", ComponentText("W"));

    const Loaded loaded = Load(project);
    ASSERT_EQ(loaded.error, "");
    // The record takes the spelling found on the disk, while the log line below keeps the
    // project's own.
    EXPECT_EQ(loaded.table[0].FileName, actual);
    EXPECT_EQ(loaded.log.back(), "Parsing CORE\\widget.CIF");
}

TEST(LoadProject, AmbiguousCaseIsNotGuessed)
{
#ifdef _WIN32
    GTEST_SKIP() << "names that differ only in letter case cannot sit side by side";
#endif
    test::TempFolder folder;
    // CORE fits both Core and core, and is neither of them exactly, so neither is chosen. The
    // error then names the path in the project's spelling.
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"CORE\\w.cif\" 1\n");
    folder.Write("Core/w.cif", ComponentText("W"));
    folder.Write("core/w.cif", ComponentText("W"));

    const Loaded loaded = Load(project);
    EXPECT_EQ(loaded.error, "Cannot open file \"" + folder.text() + "CORE/w.cif\". No such file or directory");
}

#ifndef _WIN32
// Named pipes, /dev/zero and fork are POSIX's: on Windows these cases do not arise.

// Opens projectPath in a child process and returns the error the open ended with, so
// that an open that would never end fails the test instead of hanging the run.
std::string OpenErrorInChild(const std::string& projectPath)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ::alarm(20);
        // The alarm set above is what bounds this call: if the load hangs, SIGALRM ends the child
        // after 20 seconds.
        const Loaded loaded = Load(projectPath);
        // A successful open has no error text; the word keeps it apart from a child that ended
        // without writing.
        const std::string message = loaded.error.empty() ? "opened" : loaded.error;
        // The child then leaves by _exit, which skips the exit handlers and the stream buffers
        // that fork copied from the test program.
        const ssize_t written = ::write(pipeFds[1], message.data(), message.size());
        ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    // The parent has to close its own write end first. read returns 0 only when no writer is left,
    // so with that end open the loop below would wait for ever.
    std::string message;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    // Waiting comes after the pipe is drained. The other way round, a child whose message is
    // larger than the pipe holds would block in write while the parent waits for it.
    int status = 0;
    ::waitpid(child, &status, 0);
    // A load cut short by the alarm arrives here and gives a text that matches none of the
    // expected errors.
    if (WIFSIGNALED(status))
        return "the open was ended by signal " + std::to_string(WTERMSIG(status));
    return message;
}

TEST(LoadProject, ComponentThatIsNoFileStopsTheOpen)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    // Something stands at the path in all three cases, so the open has to fail for the kind of
    // thing it is, and before any attempt to read it.
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }, "Is a directory"},
        // Opening a pipe that nobody writes to would wait for ever.
        {"a named pipe", [](const fs::path& path) { ::mkfifo(path.c_str(), 0600); }, "Not a regular file"},
        // A device that never ends would be read until memory runs out.
        {"an endless device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
         "Not a regular file"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"comp\" 1\n");
        c.make(folder.path() / "comp");
        EXPECT_EQ(OpenErrorInChild(project), "Cannot open file \"" + folder.text() + "comp\". " + c.reason) << c.name;
    }
}
#endif

// Run apart from the quick cases: ctest -LE slow leaves it out.
TEST(LoadProjectSlow, TwoHundredMegabyteProjectIsReadToItsEnd)
{
    test::TempFolder folder;
    const std::string project = folder.text() + "big.veb";
    {
        std::string block = "[PROJECT]\r\n";
        // Each line is 22 bytes and the header 11, so the block ends at 1,048,597 bytes, 21 over a
        // mebibyte. Two hundred of them are therefore sure to pass the size asserted below.
        while (block.size() < (1u << 20))
            block += "NAME = \"Widget Core\"\r\n";
        // Binary mode writes the line ends as they are on each platform. The inner scope closes
        // the stream, so the data is on file before its size is taken and the project is opened.
        std::ofstream out(project, std::ios::binary);
        for (int i = 0; i < 200; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        // The only entry follows all 200 blocks, so the component can appear in the tree only if
        // the reader got to the end of the file.
        out << "[FILES]\r\n\"last.cif\" 1\r\n";
    }
    ASSERT_GT(fs::file_size(project), 200u << 20);
    folder.Write("last.cif", "REFNAME Last\n");
    EXPECT_EQ(test::Outline(test::Open(project).tree),
              "big.veb = " + project + "\n  Last = " + folder.text() + "last.cif\n");
}

} // namespace
} // namespace tarnwick
