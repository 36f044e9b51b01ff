/*
 * Runs the check command: it collects the project's problems into a list and prints them as one
 * JSON array or as a line each. Printing starts only when the whole list is there, so an Error
 * leaves the normal output empty.
 */
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/line_writer.h"
#include "cli/visible_text.h"
#include "copy/source_judge.h"
#include "reader/error.h"
#include "reader/paths.h"
#include "tree/project_check.h"

namespace tarnwick {

namespace {

void PrintJson(const std::vector<ProjectProblem>& problems, LineWriter& writer)
{
    std::string& text = writer.Buffer();
    text.push_back('[');
    for (size_t i = 0; i < problems.size(); ++i) {
        // Only the entries after the first bring a comma, so two problems give [{...},{...}] and
        // an empty list gives [].
        text.append(i == 0 ? "{\"file\":" : ",{\"file\":");
        AppendJsonString(text, problems[i].file);
        text.append(",\"line\":").append(problems[i].line == 0 ? "null" : std::to_string(problems[i].line));
        text.append(",\"problem\":");
        AppendJsonString(text, problems[i].what);
        text.push_back('}');
    }
    text.push_back(']');
    writer.EndLine();
}

// One problem per line: the file, the line where known, and what is wrong.
void PrintLines(const std::vector<ProjectProblem>& problems, LineWriter& writer)
{
    for (const ProjectProblem& problem : problems) {
        std::string& text = writer.Buffer();
        AppendVisible(text, problem.file);
        if (problem.line != 0)
            text.append(":").append(std::to_string(problem.line));
        text.append(": ");
        AppendVisible(text, problem.what);
        writer.EndLine();
    }
}

} // namespace

int RunCheck(const Command& command, std::ostream& out, std::ostream& err)
{
    std::vector<ProjectProblem> problems;
    try {
        problems = CheckProject(AbsolutePath(command.project), CopySourceJudge());
    } catch (const Error& error) {
        std::string line = "tarnwick-cli: ";
        AppendVisible(line, error.what());
        err << line << "\n";
        return 2;
    }
    LineWriter writer(out);
    if (command.format == TreeFormat::Json)
        PrintJson(problems, writer);
    else
        PrintLines(problems, writer);
    // Problems found give 1, which keeps them apart from the 2 of a project that could not be
    // read.
    return problems.empty() ? 0 : 1;
}

} // namespace tarnwick
