#include "cli/stop_signals.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnwick {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used from a signal handler");

std::atomic<int>* stopSignal = nullptr;
std::atomic<bool> copying{false};

#ifdef _WIN32
// Called on a thread of its own for Ctrl+C, Ctrl+Break and the closing of the console.
BOOL WINAPI AskToStopOnEvent(DWORD event)
{
    if (!copying.load() || stopSignal == nullptr)
        return FALSE; // the default: the process ends
    // The same numbers as on POSIX systems, so the exit status reads the same: 130 for
    // an interrupt, 143 for the end of the console.
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    stopSignal->store(interrupt ? SIGINT : SIGTERM);
    // After any other event the system ends the process once this returns: it waits
    // instead, for the copy to drop its file and the process to end by itself.
    if (!interrupt)
        ::Sleep(INFINITE);
    return TRUE;
}
#else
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
#endif

} // namespace

void InstallStopHandlers(std::atomic<int>& stop)
{
    stopSignal = &stop;
#ifdef _WIN32
    // The console's events take the place of signals; a write past a limit already fails
    // with an error there.
    ::SetConsoleCtrlHandler(AskToStopOnEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a read or write under way finishes; the copy stops after it
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    // A log read by something that stops early (| head) must not end the copy part-way:
    // a write to a closed pipe fails instead, and the copy goes on to its summary.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

CopyInProgress::CopyInProgress() { copying.store(true); }

CopyInProgress::~CopyInProgress() { copying.store(false); }

} // namespace tarnwick
