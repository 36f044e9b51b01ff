#include "cli/cli_app.h"

#include "cli/node_paths.h"
#include "copy/copy_checked.h"
#include "reader/error.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <filesystem>
#include <optional>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "Usage: tarnwick-cli tree PROJECT [--check NODE]... [--uncheck NODE]...\n"
    "       tarnwick-cli copy PROJECT DEST [--check NODE]... [--uncheck NODE]...\n"
    "       tarnwick-cli --help | --version\n"
    "\n"
    "tree   prints the project's tree: two spaces per depth, [x] or [ ], the node's text,\n"
    "       a TAB and the node's path. The log goes to stderr.\n"
    "copy   copies the file of every checked node below DEST, at its path relative to\n"
    "       the project folder, and prints the log.\n"
    "\n"
    "NODE names a node by its texts from the project node down, joined with '/', e.g.\n"
    "Demo.veb/Widget.Core/widget.c. Each --check or --uncheck, in order, acts as a click\n"
    "on every node with that name, carried down to its subtree and up to its ancestors.\n"
    "\n"
    "Exit status: 0 done, 1 some file was not copied, 2 bad usage or the project could\n"
    "not be opened.\n";

class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Click {
    std::string node;
    bool check;
};

struct Command {
    std::string verb;
    std::string project;
    std::string destination;
    std::vector<Click> clicks;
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
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty())
        throw UsageError("no command given");
    command.verb = positional[0];
    const size_t wanted = command.verb == "tree" ? 2 : command.verb == "copy" ? 3 : 0;
    if (wanted == 0)
        throw UsageError("unknown command " + command.verb);
    if (positional.size() < wanted)
        throw UsageError(command.verb == "tree" ? "tree needs a PROJECT" : "copy needs a PROJECT and a DEST");
    if (positional.size() > wanted)
        throw UsageError("unexpected argument " + positional[wanted]);
    command.project = positional[1];
    if (wanted == 3)
        command.destination = positional[2];
    return command;
}

// Output in large blocks: a tree may have a million lines.
class LineWriter {
public:
    explicit LineWriter(std::ostream& stream) : stream_(stream) { buffer_.reserve(kBlock + 4096); }
    ~LineWriter() { Flush(); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    std::string& Buffer() { return buffer_; }
    void EndLine()
    {
        buffer_.push_back('\n');
        if (buffer_.size() >= kBlock)
            Flush();
    }
    void Flush()
    {
        stream_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

private:
    static constexpr size_t kBlock = 1 << 16;
    std::ostream& stream_;
    std::string buffer_;
};

void PrintTree(const ComponentTree& tree, LineWriter& writer)
{
    std::vector<NodeId> ancestors; // the path from the top level to the current node
    tree.ForEachPreOrder([&](NodeId node) {
        const NodeId parent = tree.Parent(node);
        while (!ancestors.empty() && ancestors.back() != parent)
            ancestors.pop_back();
        std::string& line = writer.Buffer();
        line.append(2 * ancestors.size(), ' ');
        line.append(tree.IsChecked(node) ? "[x] " : "[ ] ");
        line.append(tree.Text(node));
        line.push_back('\t');
        line.append(tree.Path(node));
        writer.EndLine();
        ancestors.push_back(node);
    });
}

// Applies the clicks in order; the name of a click that matches nothing is returned.
std::optional<std::string> ApplyClicks(ComponentTree& tree, const std::vector<Click>& clicks)
{
    for (const Click& click : clicks) {
        const std::vector<NodeId> nodes = FindNodesByTextPath(tree, click.node);
        if (nodes.empty())
            return click.node;
        for (NodeId node : nodes)
            if (tree.IsChecked(node) != click.check)
                MouseFlip(tree, node);
    }
    return std::nullopt;
}

int Run(const Command& command, std::ostream& out, std::ostream& err)
{
    std::string destination;
    if (command.verb == "copy") {
        destination = fs::absolute(command.destination).string();
        std::error_code ec;
        if (fs::exists(destination, ec) && !fs::is_directory(destination, ec)) {
            err << "tarnwick-cli: DEST is not a folder: " << destination << "\n";
            return 2;
        }
    }

    LineWriter log(command.verb == "copy" ? out : err);
    const LogSink sink = [&](std::string_view line) {
        log.Buffer().append(line);
        log.EndLine();
    };
    tCIFFiles CIFFiles;
    ComponentTree tree;
    try {
        tree = OpenProject(fs::absolute(command.project).string(), CIFFiles, sink);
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
        PrintTree(tree, writer);
        return 0;
    }

    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec) {
        log.Flush();
        err << "tarnwick-cli: cannot create " << destination << ": " << ec.message() << "\n";
        return 2;
    }
    const CopySummary summary = CopyCheckedFiles(tree, destination, sink);
    return summary.failed + summary.refused > 0 ? 1 : 0;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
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
        return Run(ParseArguments(args), out, err);
    } catch (const UsageError& error) {
        err << "tarnwick-cli: " << error.what() << " (see tarnwick-cli --help)\n";
        return 2;
    }
}

} // namespace tarnwick
