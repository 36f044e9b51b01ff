#include "cli/cli_app.h"
#include "cli/stop_signals.h"
#if defined(_WIN32)
#include "cli/cli_arguments.h"
#include "cli/console_output.h"
#include "cli/wide_arguments.h"
#endif

#include <iostream>

int main(int argc, char* argv[])
{
    static std::atomic<int> stop{0};
    tarnwick::InstallStopHandlers(stop);
    std::ios::sync_with_stdio(false);
#if defined(_WIN32)
    tarnwick::WriteUnicodeToConsoles();
    // argv is the command line converted to the system's code page as best it goes, a
    // character it lacks replaced by a look-alike: the wide one is taken instead.
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    try {
        args = tarnwick::CommandLineArguments();
    } catch (const tarnwick::UsageError& error) {
        std::cerr << "tarnwick-cli: " << error.what() << "\n";
        return 2;
    }
#else
    const std::vector<std::string> args(argv + 1, argv + argc);
#endif
    const int status = tarnwick::RunCli(args, std::cout, std::cerr, &stop);
    std::cout.flush();
    return status;
}
