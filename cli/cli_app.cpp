/*
 * Turns the argument list into a command, hands it to the function for its verb and returns that
 * function's exit status. Usage errors and exhausted memory end up here as one line on err and
 * status 2.
 */
#include "cli/cli_app.h"

#include "cli/cli_arguments.h"
#include "cli/commands.h"
#include "cli/visible_text.h"
#include "tarnwick_version.h"

#include <new>

namespace tarnwick {

namespace {

int Run(const Command& command, std::ostream& out, std::ostream& err, const std::atomic<int>* stop)
{
    // Has to come before the switch: parsing stops at --help and leaves the verb at Tree with
    // whatever else was not yet read.
    if (command.help) {
        out << kUsage;
        return 0;
    }
    switch (command.verb) {
    case Verb::Tree:
        return RunTree(command, out, err);
    case Verb::Copy:
        return RunCopy(command, out, err, stop);
    case Verb::Archive:
        return RunArchive(command, out, err, stop);
    case Verb::Check:
        return RunCheck(command, out, err);
    }
    return 2;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const std::atomic<int>* stop)
{
    // Counts only as the sole argument; next to others it reaches the parser, which refuses it as
    // an unknown option.
    if (args.size() == 1 && args[0] == "--version") {
        out << "tarnwick-cli " << TARNWICK_VERSION << "\n";
        return 0;
    }
    try {
        return Run(ParseArguments(args), out, err, stop);
    } catch (const UsageError& error) {
        std::string line = "tarnwick-cli: ";
        AppendVisible(line, error.what());
        err << line << " (see tarnwick-cli --help)\n";
        return 2;
    } catch (const std::bad_alloc&) {
        // Said in words, where an abort would leave the user guessing.
        out.flush();
        err << "tarnwick-cli: out of memory\n";
        return 2;
    }
}

} // namespace tarnwick
