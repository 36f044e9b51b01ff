#include "cli/stop_signals.h"

#include <csignal>

namespace tarnwick {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used from a signal handler");

std::atomic<int>* stopSignal = nullptr;
std::atomic<bool> copying{false};

extern "C" void AskToStop(int signal)
{
    if (copying.load() && stopSignal != nullptr) {
        stopSignal->store(signal);
        return;
    }
    // Nothing to finish cleanly: end as the signal would have ended us.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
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

CopyInProgress::CopyInProgress() { copying.store(true); }

CopyInProgress::~CopyInProgress() { copying.store(false); }

} // namespace tarnwick
