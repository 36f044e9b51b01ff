#pragma once

#include <atomic>

namespace tarnwick {

// From now on SIGINT and SIGTERM store their number in stop instead of ending the
// process, so that a copy can drop the file in progress, print its summary and end; and
// SIGXFSZ is ignored, so a write past the file-size limit fails like a full disk.
void InstallStopHandlers(std::atomic<int>& stop);

} // namespace tarnwick
