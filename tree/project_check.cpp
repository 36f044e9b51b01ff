/*
 * Loads a project and gathers its problems, with file and line where one can be told. Run loads
 * first, keeping the bytes read and the reasons for unreadable entries, then checks the project
 * file, the reference names, the components and the tree, and finally sorts what was found. The
 * checks append to one shared list and work on the loaded table, so they must come after the load.
 * Lines are found by searching the kept bytes for the loaded values, which therefore have to be
 * asked for in file order.
 */
#include "tree/project_check.h"

#include "reader/ascii_text.h"
#include "reader/error.h"
#include "reader/paths.h"
#include "reader/project_loader.h"
#include "platform/text_encoding.h"
#include "reader/tokens.h"
#include "platform/file_system.h"
#include "tree/tree_builder.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick {

namespace {

// Finds the lines values stand on, searching on from the last one found, as values come in the file's order.
class LineFinder {
public:
    // Keeps a view, so the text must outlive the finder.
    explicit LineFinder(std::string_view text) : text_(text) {}

    // The line of the next occurrence of needle, 0 when there is none.
    size_t Next(std::string_view needle)
    {
        // An empty needle would match anywhere, so it counts as not found. A miss leaves the
        // cursor where it was, and later values can still be found.
        const size_t at = needle.empty() ? std::string::npos : text_.find(needle, cursor_);
        if (at == std::string::npos)
            return 0;
        for (; cursor_ < at; ++cursor_)
            line_ += text_[cursor_] == '\n';
        cursor_ = at + needle.size();
        const size_t line = line_;
        // The line returned is the one the value begins on. Line breaks inside the value are
        // counted afterwards, so that the next search starts from the right number.
        for (size_t i = at; i < cursor_; ++i)
            line_ += text_[i] == '\n';
        return line;
    }

    std::string_view Text() const { return text_; }

private:
    std::string_view text_;
    // These two move together: line_ is the line of the byte at cursor_, counted from 1.
    size_t cursor_ = 0;
    size_t line_ = 1;
};

// The turns of the format only the text shows: a quote never closed, and unquoted words cut at a byte that is neither
// a letter, a digit nor a separator.
void CheckText(const std::string& file, std::string_view text, std::vector<ProjectProblem>& problems)
{
    size_t line = 1;
    size_t quoteLine = 0;
    bool quoted = false;
    size_t lastCutLine = 0;
    // A zero byte ends the check; what follows it is not looked at.
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        if (ch == '\n')
            ++line;
        if (ch == '"') {
            if (quoted && quoteLine != line)
                problems.push_back({file, quoteLine,
                                    "a quoted value runs on to line " + std::to_string(line) +
                                        ": a closing quote is probably missing here"});
            quoted = !quoted;
            // While quoted is set this is the line of the opening quote, which both messages about
            // quotes name.
            quoteLine = line;
            continue;
        }
        if (quoted || IsTokenChar(ch) || IsDelimiter(ch))
            continue;
        // A byte that ends a word without being a separator: a word goes on after it.
        const bool wordBefore = i > 0 && IsTokenChar(static_cast<unsigned char>(text[i - 1])) && text[i - 1] != '"';
        const bool wordAfter =
            i + 1 < text.size() && IsTokenChar(static_cast<unsigned char>(text[i + 1])) && text[i + 1] != '"';
        // One cut is told per line, so a word with several such bytes does not fill the list.
        if (wordBefore && wordAfter && line != lastCutLine) {
            lastCutLine = line;
            size_t start = i, end = i + 1;
            // Widens to the separators on both sides, so the message shows the whole word as it
            // was meant and not just the pieces around the cut.
            while (start > 0 && !IsDelimiter(static_cast<unsigned char>(text[start - 1])))
                --start;
            while (end < text.size() && !IsDelimiter(static_cast<unsigned char>(text[end])))
                ++end;
            const std::string word = StripQuotes(text.substr(start, end - start));
            problems.push_back({file, line,
                                "unquoted \"" + word + "\" is cut at '" + std::string(1, text[i]) +
                                    "' into separate values; write it in quotes"});
        }
    }
    if (quoted)
        problems.push_back({file, quoteLine, "a quote opened here is never closed: the rest of the file is one value"});
}

bool LooksLikeFileName(std::string_view value)
{
    // Quotes are taken off first; then a dot or a backslash anywhere in the value is enough.
    const std::string text = StripQuotes(value);
    return text.find('.') != std::string::npos || text.find('\\') != std::string::npos;
}

// Whether path leaves folder by its text alone, as if no link stood on the way: a ".." takes away the name before it.
bool TextLeadsOutside(std::string_view path, std::string_view folder)
{
    const auto names = [](std::string_view text) {
        std::vector<std::string_view> kept;
        // The bound includes the end itself, where the name comes out empty and is passed over
        // like those between doubled separators.
        for (size_t start = 0; start <= text.size();) {
            size_t end = start;
            while (end < text.size() && text[end] != kPathSeparator && text[end] != '/')
                ++end;
            const std::string_view name = text.substr(start, end - start);
            if (name == "..") {
                // A ".." with nothing before it is dropped, as there is no name left to take away.
                if (!kept.empty())
                    kept.pop_back();
            } else if (!name.empty() && name != ".") {
                kept.push_back(name);
            }
            start = end + 1;
        }
        return kept;
    };
    const std::vector<std::string_view> inside = names(folder);
    const std::vector<std::string_view> reached = names(path);
    // The path is inside when it begins with all of folder's names. For folder "/p/a",
    // "/p/a/s/../x" leaves p, a, x and is inside, while "/p/a/../b" leaves p, b and is not. The
    // sizes are compared first, because equal reads as many names from reached as inside has.
    return reached.size() < inside.size() || !std::equal(inside.begin(), inside.end(), reached.begin());
}

// Carries out one check. It holds references to the path, the judge and the limits, so these must
// outlive it, and Run is meant to be called once, as it hands its list of problems away.
class ProjectChecker {
public:
    ProjectChecker(const std::string& projectPath, const SourceJudge& judgeSource, const TreeLimits& limits)
        : projectPath_(projectPath), judgeSource_(judgeSource), limits_(limits),
          projectFolder_(ExtractFilePath(projectPath)), outsideCheck_(projectFolder_)
    {}

    std::vector<ProjectProblem> Run()
    {
        std::vector<std::string> unreadable;
        LoadWatch watch;
        watch.onUnreadable = [&](size_t entry, const std::string&, const std::string& why) {
            // Entries skipped over get an empty reason, which stands for a file that could be
            // read.
            unreadable.resize(entry + 1);
            unreadable[entry] = why;
        };
        // The project file comes first; the component records stay where the table holds them.
        bool projectRead = false;
        watch.onText = [&](const tCIFfile& record, std::string bytes) {
            if (!projectRead) {
                projectRead = true;
                project_ = record;
                projectText_ = std::move(bytes);
            } else {
                texts_.try_emplace(&record, std::move(bytes));
            }
        };
        LoadProject(
            projectPath_, table_, [](std::string_view) {}, watch);
        // Gives the entries after the last unreadable one their empty reason too, so that the loop
        // below can index by table position.
        unreadable.resize(table_.size());
        CheckProjectFile(unreadable);
        CheckReferenceNames();
        // A file listed again is the same file: its problems are told once.
        std::unordered_set<const tCIFfile*> checked;
        // A file that could not be read has no content to check, and CheckProjectFile has told of
        // it already.
        for (size_t i = 0; i < table_.size(); ++i)
            if (unreadable[i].empty() && checked.insert(&table_[i]).second)
                CheckComponent(table_[i]);
        CheckTree();
        // Within a file, by line; what has no line comes after.
        std::unordered_map<std::string, size_t> fileOrder;
        fileOrder.try_emplace(projectPath_, 0);
        // The size is taken before the insertion, so a new file gets the next free number. A file
        // listed twice keeps its first place.
        for (const tCIFfile& component : table_)
            fileOrder.try_emplace(component.FileName, fileOrder.size());
        std::stable_sort(problems_.begin(), problems_.end(), [&](const ProjectProblem& a, const ProjectProblem& b) {
            const auto key = [&](const ProjectProblem& p) {
                return std::pair(fileOrder[p.file], p.line == 0 ? SIZE_MAX : p.line);
            };
            return key(a) < key(b);
        });
        // A member is not moved by a plain return; without the move the whole list would be
        // copied.
        return std::move(problems_);
    }

private:
    void Add(const std::string& file, size_t line, std::string what)
    {
        problems_.push_back({file, line, std::move(what)});
    }

    // The bytes of a component file as the load read them; empty for one it could not read.
    std::string_view TextOf(const tCIFfile& component) const
    {
        const auto found = texts_.find(&component);
        return found != texts_.end() ? std::string_view(found->second) : std::string_view();
    }

    void CheckProjectFile(const std::vector<std::string>& unreadable)
    {
        LineFinder lines(projectText_);
        CheckText(projectPath_, lines.Text(), problems_);
        for (size_t i = 0; i < project_.Files.size(); ++i) {
            const tFiles& entry = project_.Files[i];
            // Asked for on each entry, with or without a problem, so that the finder keeps pace
            // with the entries.
            const size_t line = lines.Next(entry.FileName);
            // Slot i of unreadable belongs to entry i of the project file; the size check covers a
            // table with fewer entries.
            if (i < unreadable.size() && !unreadable[i].empty())
                Add(projectPath_, line,
                    "component file " + StripQuotes(entry.FileName) + " cannot be read: " + unreadable[i]);
            if (LooksLikeFileName(entry.Value))
                Add(projectPath_, line,
                    "entry " + StripQuotes(entry.FileName) + " takes " + StripQuotes(entry.Value) +
                        " as its value: an entry without its \"= value\" pairs with the next one, which is then not "
                        "read as a component file");
            // Moves the finder past the value, so that a file name occurring in it is not taken
            // for the next entry.
            if (!entry.Value.empty())
                lines.Next(entry.Value);
        }
    }

    void CheckReferenceNames()
    {
        std::unordered_map<std::string, size_t> first;
        for (size_t i = 0; i < table_.size(); ++i) {
            // Names are compared in upper case, so those differing only in case clash. The map
            // keeps the first entry of a name: if entries 0, 3 and 5 share one, the problems for 3
            // and 5 both name the file of 0.
            const auto [it, inserted] = first.try_emplace(UpperCase(table_[i].RefName), i);
            // The same file listed again shares its name with itself, not with another file.
            if (!inserted && !table_[i].RefName.empty() && &table_[it->second] != &table_[i])
                Add(table_[i].FileName, LineOfKeyword(TextOf(table_[i]), "REFNAME"),
                    "reference name " + StripQuotes(table_[i].RefName) + " is also that of " +
                        table_[it->second].FileName + ", which every part of that name links to");
        }
    }

    void CheckComponent(const tCIFfile& component)
    {
        LineFinder lines(TextOf(component));
        CheckText(component.FileName, lines.Text(), problems_);
        const std::string text = StripQuotes(component.RefName);

        // The category still carries its quotes here, so the first character shows whether it was
        // written in them.
        if (!component.Category.empty() && component.Category.front() == '"' &&
            UpperCase(StripQuotes(component.Category)) == "MODULEPART")
            Add(component.FileName, LineOfKeyword(lines.Text(), "CATEGORY"),
                "category " + component.Category + " is quoted, so it is not MODULEPART: " + text +
                    " is shown as a top-level component");

        const std::string filesFolder = projectFolder_ + ToPathText(StripQuotes(component.LocalRoot));
        for (const tFiles& file : component.Files) {
            // Looked up before any of the checks, so the finder also moves on for sources that
            // turn out fine or are left early.
            const size_t line = lines.Next(file.FileName);
            const std::string path = filesFolder + ToPathText(StripQuotes(file.FileName));
            if (const std::string_view device =
                    kWindowsNaming ? DeviceNameIn(std::string_view(path).substr(projectFolder_.size()))
                                   : std::string_view();
                !device.empty()) {
                Add(component.FileName, line,
                    "source " + path + " cannot be read: " + std::string(device) +
                        " is a name Windows keeps for a device");
                // The name alone settles it, so the file system is not asked about this source.
                continue;
            }
            const SourceJudgement judged = judgeSource_(path);
            // A Windows-1252 name found stored as the UTF-8 of its text is there as written.
            const bool foundAsText = !judged.foundAs.empty() && DisplayText(judged.foundAs) == DisplayText(path);
            if (!judged.foundAs.empty() && !foundAsText)
                Add(component.FileName, line,
                    "source " + path + " does not exist as written; " + judged.foundAs +
                        " differs only in letter case");
            // The name the file was found under, for the messages and the check of where it leads.
            const std::string& read = judged.foundAs.empty() ? path : judged.foundAs;
            if (judged.verdict == SourceJudgement::Verdict::Missing) {
                Add(component.FileName, line, "source " + path + " does not exist");
            } else if (judged.verdict == SourceJudgement::Verdict::Unreadable) {
                Add(component.FileName, line, "source " + read + " cannot be read: " + judged.reason);
            } else if ((judged.foundAs.empty() || foundAsText) && outsideCheck_.LeadsOutside(read)) {
                // A ".." written in the path says it outright; otherwise a link on the way took it out.
                const std::string_view through =
                    TextLeadsOutside(path, projectFolder_) ? "\"..\" in its path" : "a symbolic link";
                Add(component.FileName, line,
                    "source " + path + " leads outside the project folder through " + std::string(through) + ", to " +
                        RealPath(read));
            }
        }
        for (const tParts& part : component.Parts) {
            // The same finder goes on behind the sources, so a part is not placed on an earlier
            // line where its name occurs among them.
            const size_t line = lines.Next(part.RefName);
            if (part.Index == kNoComponent)
                Add(component.FileName, line,
                    "part " + StripQuotes(part.RefName) + " of " + text + " names no component");
        }
    }

    // Gives the first line that begins with keyword after blanks and tabs, in any letter case, or
    // 0 when there is none. keyword must be passed in upper case, as just the row is folded: a row
    // "  RefName = x" is found by "REFNAME". It scans from the top and leaves the caller's
    // LineFinder where it is.
    static size_t LineOfKeyword(std::string_view text, std::string_view keyword)
    {
        size_t line = 1;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view row = text.substr(start, end - start);
            const size_t first = row.find_first_not_of(" \t");
            if (first != std::string_view::npos && UpperCase(row.substr(first, keyword.size())) == keyword)
                return line;
            ++line;
            start = end + 1;
        }
        return 0;
    }

    // The open's own tree: it meets the cycles and the node limit as an open would.
    void CheckTree()
    {
        // The tree built is dropped; what counts is the callback for repeated components and the
        // Error, which becomes a problem so that the findings so far are still returned. Neither
        // has a line of its own, hence the 0.
        try {
            BuildTree(
                table_, projectPath_, [](std::string_view) {}, limits_,
                [&](size_t component) {
                    Add(table_[component].FileName, 0,
                        StripQuotes(table_[component].RefName) +
                            " is reached again through its own parts, and not shown again there");
                });
        } catch (const Error& error) {
            Add(projectPath_, 0, error.what());
        }
    }

    const std::string& projectPath_;
    const SourceJudge& judgeSource_;
    const TreeLimits& limits_;
    // Must stand above outsideCheck_: members are initialised in the order they are declared, and
    // that one is built from this folder.
    const std::string projectFolder_;
    tCIFFiles table_;
    tCIFfile project_;
    std::string projectText_;
    // Keyed by the record in table_, which stays where it is.
    std::unordered_map<const tCIFfile*, std::string> texts_;
    OutsideSourceCheck outsideCheck_;
    std::vector<ProjectProblem> problems_;
};

} // namespace

std::vector<ProjectProblem> CheckProject(const std::string& projectPath, const SourceJudge& judgeSource,
                                         const TreeLimits& limits)
{
    // The checker lives until the result has been made, so it can hold references to the
    // arguments. An exception thrown during the load goes through to the caller; an Error from
    // building the tree does not.
    return ProjectChecker(projectPath, judgeSource, limits).Run();
}

} // namespace tarnwick
