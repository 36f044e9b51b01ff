#include "cli/cli_app.h"
#include "cli/stop_signals.h"

#include <iostream>

int main(int argc, char* argv[])
{
    static std::atomic<int> stop{0};
    tarnwick::InstallStopHandlers(stop);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = tarnwick::RunCli(args, std::cout, std::cerr, &stop);
    std::cout.flush();
    return status;
}
