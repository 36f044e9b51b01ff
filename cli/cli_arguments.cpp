/*
 * Holds the help text and turns the arguments into a Command, without touching the disk. One pass
 * from left to right sorts them into options, which fill the Command, and positional arguments,
 * which are kept in a list. Only after that pass is the command's name looked up, the number of
 * positional arguments tested and the options compared with the command. That order lets options
 * stand before, between or after the positional arguments. The first problem found is thrown as a
 * UsageError.
 */
#include "cli/cli_arguments.h"

namespace tarnwick {

namespace {
#if defined(_WIN32)
// A constant rather than an #if inside the parser, so the "/?" branch is compiled on every
// platform and simply never taken where this is false.
constexpr bool kHelpAsOnWindows = true;
#else
constexpr bool kHelpAsOnWindows = false;
#endif
} // namespace

// The pieces join into one string with nothing between them, so each needs its own "\n". The text
// is written by hand: a change to the options or to kVerbs has to be repeated here. The extern
// declaration in the header is what makes this const pointer visible to other files.
const char* const kUsage = "Usage: tarnwick-cli tree PROJECT [--checked | --json] [SELECTION]...\n"
                           "       tarnwick-cli copy PROJECT DEST [--dry-run] [--safe-links] [--keep-newer]\n"
                           "                        [--mirror[=delete]] [SELECTION]...\n"
                           "       tarnwick-cli archive PROJECT FILE [--dry-run] [--safe-links] [SELECTION]...\n"
                           "       tarnwick-cli check PROJECT [--json]\n"
                           "       tarnwick-cli --help | --version\n"
                           "\n"
                           "tree   prints the project's tree: two spaces per depth, [x] or [ ], the node's text,\n"
                           "       a TAB and the node's path. The log goes to stderr.\n"
                           "       --checked  the check states as a selection file, which --checks-from reads\n"
                           "                  back to the same states (see SELECTION FILE below)\n"
                           "       --json     the tree as JSON: text, path, checked and children of each node\n"
                           "copy   copies the file of every checked node below DEST, at its path relative to\n"
                           "       the project folder, and prints the log; why a file was not copied and a\n"
                           "       summary go to stderr. A target that has its source's size and modification\n"
                           "       time already is left alone; one that is newer than its source is\n"
                           "       replaced, and told of (the target is newer than its source).\n"
                           "       --dry-run     writes nothing; prints per checked node what the copy would do\n"
                           "                     (new, overwrite, same, missing, refused, outside, failed or\n"
                           "                     kept), the source and the target, separated by TABs; the\n"
                           "                     log goes to stderr\n"
                           "       --safe-links  refuses sources whose real path leads outside the project\n"
                           "                     folder through a symbolic link\n"
                           "       --keep-newer  leaves a target that is newer than its source as it is (kept),\n"
                           "                     as it may hold edits made there\n"
                           "       --mirror      moves to the trash each file an earlier copy wrote in DEST that\n"
                           "                     is no longer checked (remove), as DEST/.tarnwick-copied records\n"
                           "                     them; a file changed since is kept, and nothing else is touched.\n"
                           "                     Where DEST's drive has no trash, such files stay (failed)\n"
                           "       --mirror=delete  deletes them instead\n"
                           "archive  writes the files copy would copy into the archive FILE, a .zip, .tar.gz\n"
                           "       (.tgz) or .tar.xz as its name ends, each at its path relative to the project\n"
                           "       folder, and prints the log as copy does. FILE appears only complete; an\n"
                           "       archive that was there stays as it was until then. --dry-run and\n"
                           "       --safe-links as for copy.\n"
                           "check  reads the project as an open does, going on past every problem, and prints\n"
                           "       one problem per line: the file, the line where known, and what is wrong.\n"
                           "       Exit status 0 when there is none, 1 when there are some.\n"
                           "       --json     the problems as JSON: file, line (or null) and problem of each\n"
                           "--help     prints this and exits, also after a command\n"
                           "--version  prints the program's name and version, and exits\n"
                           "\n"
                           "SELECTION, applied in order:\n"
                           "       --check NODE        check NODE, as a click on its box\n"
                           "       --uncheck NODE      uncheck NODE, as a click on its box\n"
                           "       --checks-from FILE  checks what the selection file FILE names, adding to\n"
                           "                           the states made before it; blank lines and lines\n"
                           "                           starting with # are skipped; a line longer than 1 MB\n"
                           "                           is refused, as is a file larger than 512 MB or with\n"
                           "                           more lines naming nodes than the largest tree has\n"
                           "NODE names a node by its texts from the project node down, joined with '/', e.g.\n"
                           "Demo.veb/Widget.Core/widget.c. Within a text, %XX (two hex digits) stands for that\n"
                           "byte: %2F for a '/', %25 for a '%', %23 for a '#' that starts the line; tree\n"
                           "--checked writes every byte below 32 or from 127 up that way too. A click acts on\n"
                           "every node of that name and is carried down to its subtree and up to its ancestors.\n"
                           "All other output but --json prints every byte below 32, and 127, of a name as %XX\n"
                           "as well, so that each name keeps to its line and sends nothing to the terminal;\n"
                           "a '%' is printed as it is.\n"
                           "\n"
                           "SELECTION FILE: a first line \"# tarnwick selection 2\", then one checked node per\n"
                           "line: \"+ PATH\" checks the node and all below it, \"= PATH\" the node alone, and\n"
                           "\"> PATH\" only goes there; nothing else is checked. PATH starts from the node of\n"
                           "the line before (the first from the top): \"..\" goes up a level, and each other\n"
                           "part, between '/'s, goes down to the child of that text, escaped as in a NODE\n"
                           "(%2E%2E for a text \"..\"); \"[N]\" after it picks the N-th child of that text.\n"
                           "A file without that first line holds one NODE per line, each checked as --check\n"
                           "checks it.\n"
                           "\n"
                           "Exit status: 0 done, 1 some file was not copied (check: some problem found), 2 bad\n"
                           "usage or the project could not be opened, 130 or 143 when an interrupt or a\n"
                           "termination stopped the copy.\n";

namespace {

// The command's name and how many positional arguments it takes with it.
struct VerbName {
    const char* name;
    Verb verb;
    // Counts the command's name as well: 2 stands for "tree PROJECT", 3 for "copy PROJECT DEST".
    size_t positional;
};
// ParseArguments relies on these counts when it indexes the list: every entry needs at least 2,
// and copy and archive need 3, as their third argument is read without another test.
constexpr VerbName kVerbs[] = {{"tree", Verb::Tree, 2}, {"copy", Verb::Copy, 3},
                             {"archive", Verb::Archive, 3}, {"check", Verb::Check, 2}};

// The combinations of options that make no sense, said in the words of the first one found.
void CheckCombinations(const Command& command)
{
    // A selection is named first when both are there: "check P --checked --check N" is told that
    // check takes no SELECTION. With an empty selection only --checked can have led here; --json
    // passes, as check prints JSON too.
    if (command.verb == Verb::Check && (!command.selection.empty() || command.format == TreeFormat::CheckedPaths))
        throw UsageError(command.selection.empty() ? "--checked goes with tree" : "check takes no SELECTION");
    const bool writes = command.verb == Verb::Copy || command.verb == Verb::Archive;
    // When both options are given the message names --dry-run.
    if (!writes && (command.dryRun || command.safeLinks))
        throw UsageError(std::string(command.dryRun ? "--dry-run" : "--safe-links") + " goes with copy or archive");
    // Stricter than the test above: archive takes --dry-run but is refused here with --keep-newer
    // or --mirror, since only copy accepts those.
    if (command.verb != Verb::Copy && (command.keepNewer || command.mirror != MirrorMode::Off))
        throw UsageError(std::string(command.keepNewer ? "--keep-newer" : "--mirror") + " goes with copy");
    // Copy and archive accept only the default format, so either format option ends here. Tree
    // accepts all three.
    if (writes && command.format != TreeFormat::Lines)
        throw UsageError(command.format == TreeFormat::Json ? "--json goes with tree or check"
                                                            : "--checked goes with tree");
}

} // namespace

// Errors inside the loop win over those after it: "--bogus" alone is told of an unknown option,
// not of a missing command. For "copy P D --dry-run" the loop leaves three positional arguments
// and one flag, and the tests below then accept them.
Command ParseArguments(const std::vector<std::string>& args)
{
    Command command;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // These three options take the next argument as their value; a form such as "--check=NODE"
        // matches nothing here and falls through to the unknown options.
        if (arg == "--check" || arg == "--uncheck" || arg == "--checks-from") {
            if (i + 1 >= args.size())
                throw UsageError(arg + (arg == "--checks-from" ? " needs a FILE" : " needs a NODE"));
            const auto kind = arg == "--check"     ? SelectionOption::Kind::Check
                              : arg == "--uncheck" ? SelectionOption::Kind::Uncheck
                                                   : SelectionOption::Kind::ChecksFrom;
            // The increment consumes the value, so the loop does not see it again: in "tree P
            // --check A" the option is at index 2, the value at 3, and the loop ends at 4. The
            // value is taken whatever it looks like, so "--check --json" names a node "--json".
            // Appending keeps the order given, which matters because later clicks act on the
            // states left by earlier ones.
            command.selection.push_back({kind, args[++i]});
        } else if (arg == "--help" || (kHelpAsOnWindows && arg == "/?")) {
            // Also after a command, where someone who is unsure of it asks. Windows users
            // ask with "/?", which names no file there.
            command.help = true;
            // Skips every later test, so "copy --help" works without a PROJECT. Errors further
            // left still come first: "--bogus --help" throws.
            return command;
        } else if (arg == "--checked" || arg == "--json") {
            const TreeFormat format = arg == "--json" ? TreeFormat::Json : TreeFormat::CheckedPaths;
            // Lines is the default and so means that neither option came yet. Giving the same one
            // twice is fine; only two different ones are refused.
            if (command.format != TreeFormat::Lines && command.format != format)
                throw UsageError("--checked and --json exclude each other");
            command.format = format;
        } else if (arg == "--dry-run") {
            command.dryRun = true;
        } else if (arg == "--safe-links") {
            command.safeLinks = true;
        } else if (arg == "--keep-newer") {
            command.keepNewer = true;
        } else if (arg == "--mirror" || arg == "--mirror=trash") {
            // Mirror options overwrite each other, so the last one counts: "--mirror=delete
            // --mirror" ends as Trash.
            command.mirror = MirrorMode::Trash;
        } else if (arg == "--mirror=delete") {
            // Compared as a whole word, so any other ending after "--mirror=" is refused as an
            // unknown option.
            command.mirror = MirrorMode::Delete;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Has to follow all the known options, as it catches whatever else starts with a dash.
            // A lone "-" and an empty argument are positional instead. "--" has no special meaning
            // and is refused, so a path that starts with a dash has to be given in another form,
            // such as "./-name".
            throw UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty())
        throw UsageError("no command given");
    // Stays null when no name matches. The match is exact, so "Tree" or "tre" is an unknown
    // command.
    const VerbName* verb = nullptr;
    for (const VerbName& known : kVerbs)
        if (positional[0] == known.name)
            verb = &known;
    if (verb == nullptr)
        throw UsageError("unknown command " + positional[0]);
    command.verb = verb->verb;
    // Both sizes include the command's name: "copy P" has 2 where 3 are needed. The last case
    // serves tree and check, whose name is taken from the argument itself.
    if (positional.size() < verb->positional)
        throw UsageError(command.verb == Verb::Copy      ? "copy needs a PROJECT and a DEST"
                         : command.verb == Verb::Archive ? "archive needs a PROJECT and a FILE"
                                                         : positional[0] + " needs a PROJECT");
    // The count is also the index of the first argument too many: "tree P X" has 3 against 2, and
    // positional[2] is "X". The test just made ensures that this element exists.
    if (positional.size() > verb->positional)
        throw UsageError("unexpected argument " + positional[verb->positional]);
    // From here on the list has exactly the length the table asks for, so these indexes are within
    // it.
    command.project = positional[1];
    if (command.verb == Verb::Copy || command.verb == Verb::Archive)
        command.destination = positional[2];
    // Waits until the verb is known, as an option may come before the command, as in "--dry-run
    // copy P D".
    CheckCombinations(command);
    return command;
}

} // namespace tarnwick
