#include "cli/cli_app.h"

#include <csignal>
#include <iostream>

namespace {

// The signal that asked us to stop; the copy looks at it between and within files.
std::atomic<int> stopSignal{0};

extern "C" void AskToStop(int signal) { stopSignal.store(signal); }

void HandleSignals()
{
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a read or write in progress finishes; the copy stops after
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A write past the file-size limit then fails as a full disk would, instead of
    // killing the process in the middle of a file.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

int main(int argc, char* argv[])
{
    static_assert(std::atomic<int>::is_always_lock_free);
    HandleSignals();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = tarnwick::RunCli(args, std::cout, std::cerr, &stopSignal);
    std::cout.flush();
    return status;
}
