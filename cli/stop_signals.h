#pragma once

#include <atomic>

namespace tarnwick {

// From now on SIGINT and SIGTERM that come while a copy runs (see CopyInProgress) store
// their number in stop instead of ending the process, so that the copy can drop the
// file in progress, print its summary and end; at other times they end it as usual.
// SIGXFSZ is ignored, so that a write past the file-size limit fails like a full disk,
// and SIGPIPE, so that a write to a pipe whose reader has gone fails instead of ending
// the process.
// On Windows, Ctrl+C and Ctrl+Break count as SIGINT and the closing of the console as
// SIGTERM.
void InstallStopHandlers(std::atomic<int>& stop);

// Marks the time a copy runs, for the handlers above.
class CopyInProgress {
public:
    CopyInProgress();
    ~CopyInProgress();
    CopyInProgress(const CopyInProgress&) = delete;
    CopyInProgress& operator=(const CopyInProgress&) = delete;
};

} // namespace tarnwick
