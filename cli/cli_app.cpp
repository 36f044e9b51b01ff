#include "cli/cli_app.h"

#include "cli/json_text.h"
#include "cli/line_writer.h"
#include "cli/stop_signals.h"
#include "cli/tree_output.h"
#include "copy/copy_checked.h"
#include "copy/copy_plan.h"
#include "copy/file_system.h"
#include "reader/error.h"
#include "reader/paths.h"
#include "tarnwick_version.h"
#include "tree/check_propagation.h"
#include "tree/node_paths.h"
#include "tree/project_check.h"
#include "tree/selection_file.h"
#include "tree/tree_builder.h"

#include <csignal>
#include <filesystem>
#include <new>
#include <optional>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "Usage: tarnwick-cli tree PROJECT [--checked | --json] [SELECTION]...\n"
                               "       tarnwick-cli copy PROJECT DEST [--dry-run] [--safe-links] [SELECTION]...\n"
                               "       tarnwick-cli check PROJECT [--json]\n"
                               "       tarnwick-cli --help | --version\n"
                               "\n"
                               "tree   prints the project's tree: two spaces per depth, [x] or [ ], the node's text,\n"
                               "       a TAB and the node's path. The log goes to stderr.\n"
                               "       --checked  only the names of the checked nodes, as --checks-from reads them\n"
                               "       --json     the tree as JSON: text, path, checked and children of each node\n"
                               "copy   copies the file of every checked node below DEST, at its path relative to\n"
                               "       the project folder, and prints the log; why a file was not copied and a\n"
                               "       summary go to stderr. A target that has its source's size and modification\n"
                               "       time already is left alone.\n"
                               "       --dry-run     writes nothing; prints per checked node what the copy would do\n"
                               "                     (new, overwrite, same, missing, refused, outside or failed),\n"
                               "                     the source and the target, separated by TABs\n"
                               "       --safe-links  refuses sources whose real path leads outside the project\n"
                               "                     folder through a symbolic link\n"
                               "check  reads the project as an open does, going on past every problem, and prints\n"
                               "       one problem per line: the file, the line where known, and what is wrong.\n"
                               "       Exit status 0 when there is none, 1 when there are some.\n"
                               "       --json     the problems as JSON: file, line (or null) and problem of each\n"
                               "\n"
                               "SELECTION, applied in order:\n"
                               "       --check NODE        check NODE, as a click on its box\n"
                               "       --uncheck NODE      uncheck NODE, as a click on its box\n"
                               "       --checks-from FILE  --check every NODE in FILE, one per line; blank lines\n"
                               "                           and lines starting with # are skipped; a line\n"
                               "                           longer than 1 MB is refused\n"
                               "NODE names a node by its texts from the project node down, joined with '/', e.g.\n"
                               "Demo.veb/Widget.Core/widget.c. Within a text, %XX (two hex digits) stands for that\n"
                               "byte: %2F for a '/', %25 for a '%', %23 for a '#' that starts the line; tree\n"
                               "--checked writes every byte below 32 or from 127 up that way too. A click acts on\n"
                               "every node of that name and is carried down to its subtree and up to its ancestors.\n"
                               "\n"
                               "Exit status: 0 done, 1 some file was not copied (check: some problem found), 2 bad\n"
                               "usage or the project could not be opened, 130 or 143 when an interrupt or a\n"
                               "termination stopped the copy.\n";

class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Click {
    std::string node;
    bool check;
};

enum class TreeFormat { Lines, CheckedPaths, Json };

struct Command {
    std::string verb;
    std::string project;
    std::string destination;
    std::vector<Click> clicks;
    TreeFormat format = TreeFormat::Lines;
    bool dryRun = false;
    bool safeLinks = false;
};

Command ParseArguments(const std::vector<std::string>& args)
{
    Command command;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--check" || arg == "--uncheck") {
            if (i + 1 >= args.size())
                throw UsageError(arg + " needs a NODE");
            command.clicks.push_back({args[++i], arg == "--check"});
        } else if (arg == "--checks-from") {
            if (i + 1 >= args.size())
                throw UsageError(arg + " needs a FILE");
            std::vector<std::string> nodes;
            try {
                nodes = ReadSelectionFile(args[++i]);
            } catch (const Error& error) {
                throw UsageError(error.what());
            }
            for (std::string& node : nodes)
                command.clicks.push_back({std::move(node), true});
        } else if (arg == "--checked" || arg == "--json") {
            const TreeFormat format = arg == "--json" ? TreeFormat::Json : TreeFormat::CheckedPaths;
            if (command.format != TreeFormat::Lines && command.format != format)
                throw UsageError("--checked and --json exclude each other");
            command.format = format;
        } else if (arg == "--dry-run") {
            command.dryRun = true;
        } else if (arg == "--safe-links") {
            command.safeLinks = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty())
        throw UsageError("no command given");
    command.verb = positional[0];
    const size_t wanted = command.verb == "tree" || command.verb == "check" ? 2 : command.verb == "copy" ? 3 : 0;
    if (wanted == 0)
        throw UsageError("unknown command " + command.verb);
    if (positional.size() < wanted)
        throw UsageError(command.verb == "copy" ? "copy needs a PROJECT and a DEST"
                                                : command.verb + " needs a PROJECT");
    if (positional.size() > wanted)
        throw UsageError("unexpected argument " + positional[wanted]);
    command.project = positional[1];
    if (wanted == 3)
        command.destination = positional[2];
    if (command.verb == "check" && (!command.clicks.empty() || command.format == TreeFormat::CheckedPaths))
        throw UsageError(std::string(command.clicks.empty() ? "--checked goes with tree" : "check takes no SELECTION"));
    if (command.verb != "copy" && (command.dryRun || command.safeLinks))
        throw UsageError(std::string(command.dryRun ? "--dry-run" : "--safe-links") + " goes with copy");
    if (command.verb == "copy" && command.format != TreeFormat::Lines)
        throw UsageError(std::string(command.format == TreeFormat::Json ? "--json goes with tree or check"
                                                                        : "--checked goes with tree"));
    return command;
}

// Applies the clicks in order; the name of a click that matches nothing is returned.
std::optional<std::string> ApplyClicks(ComponentTree& tree, const std::vector<Click>& clicks)
{
    if (clicks.empty())
        return std::nullopt;
    NodeIndex index(tree);
    for (const Click& click : clicks) {
        const std::vector<NodeId>& nodes = index.Find(click.node);
        if (nodes.empty())
            return click.node;
        for (NodeId node : nodes)
            if (tree.IsChecked(node) != click.check)
                MouseFlip(tree, node);
    }
    return std::nullopt;
}

// Prints every problem of the project, one per line: the file, the line where known,
// and what is wrong.
int RunCheck(const Command& command, std::ostream& out, std::ostream& err)
{
    std::vector<ProjectProblem> problems;
    try {
        problems = CheckProject(AbsolutePath(command.project));
    } catch (const Error& error) {
        err << "tarnwick-cli: " << error.what() << "\n";
        return 2;
    }
    LineWriter writer(out);
    std::string& text = writer.Buffer();
    if (command.format == TreeFormat::Json) {
        text.push_back('[');
        for (size_t i = 0; i < problems.size(); ++i) {
            text.append(i == 0 ? "{\"file\":" : ",{\"file\":");
            AppendJsonString(text, problems[i].file);
            text.append(",\"line\":").append(problems[i].line == 0 ? "null" : std::to_string(problems[i].line));
            text.append(",\"problem\":");
            AppendJsonString(text, problems[i].what);
            text.push_back('}');
        }
        text.push_back(']');
        writer.EndLine();
    } else {
        for (const ProjectProblem& problem : problems) {
            text.append(problem.file);
            if (problem.line != 0)
                text.append(":").append(std::to_string(problem.line));
            text.append(": ").append(problem.what);
            writer.EndLine();
        }
    }
    return problems.empty() ? 0 : 1;
}

int Run(const Command& command, std::ostream& out, std::ostream& err, const std::atomic<int>* stop)
{
    if (command.verb == "check")
        return RunCheck(command, out, err);
    std::string destination;
    if (command.verb == "copy") {
        destination = AbsolutePath(command.destination);
        std::error_code ec;
        if (fs::exists(FileSystemPath(destination), ec) && !fs::is_directory(FileSystemPath(destination), ec)) {
            err << "tarnwick-cli: DEST is not a folder: " << destination << "\n";
            return 2;
        }
    }

    // A copy's log is watched as it goes; a killed run still shows what it did.
    LineWriter log(command.verb == "copy" ? out : err,
                   command.verb == "copy" ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0));
    const LogSink sink = [&](std::string_view line) {
        log.Buffer().append(line);
        log.EndLine();
    };
    tCIFFiles CIFFiles;
    ComponentTree tree;
    try {
        tree = OpenProject(AbsolutePath(command.project), CIFFiles, sink);
    } catch (const Error& error) {
        log.Flush();
        err << "tarnwick-cli: " << error.what() << "\n";
        return 2;
    }
    if (const auto unmatched = ApplyClicks(tree, command.clicks)) {
        log.Flush();
        err << "tarnwick-cli: no node is named " << *unmatched << "\n";
        return 2;
    }

    if (command.verb == "tree") {
        log.Flush();
        LineWriter writer(out);
        if (command.format == TreeFormat::Json)
            PrintJson(tree, writer);
        else if (command.format == TreeFormat::CheckedPaths)
            PrintCheckedPaths(tree, writer);
        else
            PrintTree(tree, writer);
        return 0;
    }

    // Each reason follows the log line it belongs to, also where both go to one terminal.
    // Reasons go out as the log does, at least every tenth of a second: a copy of many
    // missing files must not spend its time flushing both streams for every one. Each
    // reason names its source, so it reads right even where the streams interleave.
    LineWriter reasons(err, std::chrono::milliseconds(100));
    const auto reason = [&](std::string_view source, std::string_view why) {
        reasons.Buffer().append("tarnwick-cli: ").append(source).append(": ").append(why);
        reasons.EndLine();
    };
    const auto flushAll = [&] {
        log.Flush();
        out.flush();
        reasons.Flush();
    };

    if (command.dryRun) {
        size_t problems = 0;
        for (const PlannedCopy& planned : PlanCopy(tree, destination)) {
            log.Buffer()
                .append(ActionName(planned.action))
                .append("\t")
                .append(planned.source)
                .append("\t")
                .append(planned.target);
            log.EndLine();
            const bool outsideRefused = planned.action == PlannedAction::Outside && command.safeLinks;
            if (!planned.reason.empty() && (planned.action != PlannedAction::Outside || outsideRefused))
                reason(planned.source, planned.reason);
            problems += planned.action == PlannedAction::Missing || planned.action == PlannedAction::Refused ||
                        planned.action == PlannedAction::Failed || outsideRefused;
        }
        flushAll();
        if (const std::string problem = DestinationProblem(destination); !problem.empty()) {
            err << "tarnwick-cli: DEST cannot be written: " << problem << "\n";
            ++problems;
        }
        return problems > 0 ? 1 : 0;
    }

    std::error_code ec;
    fs::create_directories(FileSystemPath(destination), ec);
    if (ec) {
        flushAll();
        err << "tarnwick-cli: cannot create " << destination << ": " << ec.message() << "\n";
        return 2;
    }
    CopyOptions options;
    options.refuseOutsideSources = command.safeLinks;
    options.stop = stop;
    options.reason = reason;
    const CopySummary summary = [&] {
        const CopyInProgress copying;
        return CopyCheckedFiles(tree, destination, sink, options);
    }();
    flushAll();
    err << "tarnwick-cli: " << summary.copied << " copied, " << summary.failed << " failed, " << summary.refused
        << " refused" << (summary.cancelled ? ", cancelled" : "") << "\n";
    if (summary.cancelled)
        return 128 + (stop != nullptr ? stop->load() : SIGINT);
    return summary.failed + summary.refused > 0 ? 1 : 0;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const std::atomic<int>* stop)
{
    if (args.size() == 1 && args[0] == "--help") {
        out << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "tarnwick-cli " << TARNWICK_VERSION << "\n";
        return 0;
    }
    try {
        return Run(ParseArguments(args), out, err, stop);
    } catch (const UsageError& error) {
        err << "tarnwick-cli: " << error.what() << " (see tarnwick-cli --help)\n";
        return 2;
    } catch (const std::bad_alloc&) {
        // Said in words, where an abort would leave the user guessing.
        out.flush();
        err << "tarnwick-cli: out of memory\n";
        return 2;
    }
}

} // namespace tarnwick
