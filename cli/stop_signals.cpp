#include "cli/stop_signals.h"

#include <csignal>

namespace tarnwick {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "stored from a signal handler");

std::atomic<int>* stopSignal = nullptr;

extern "C" void AskToStop(int signal)
{
    if (stopSignal != nullptr)
        stopSignal->store(signal);
}

} // namespace

void InstallStopHandlers(std::atomic<int>& stop)
{
    stopSignal = &stop;
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a read or write under way finishes; the copy stops after it
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tarnwick
