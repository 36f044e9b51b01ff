#pragma once

#include "copy/copy_checked.h"

#include <QString>

#include <atomic>
#include <functional>

class QProgressDialog;
class QWidget;

namespace tarnwick {

// Marks a control of a window as one the user may go on scrolling, reading and selecting
// in while work runs in the background: one that shows, and changes nothing work reads.
void KeepReadableWhileBusy(QWidget& control);

// Runs work on a thread of its own while the window's thread stays free to paint. The
// window's controls are disabled until work returns, but for those kept readable: input
// to the rest, and the window's shortcuts and drops, is dropped, never kept for later,
// and a request to close the window is refused, as work reads what the window holds. refresh
// runs on the window's thread every 50 ms and once more at the end, with the progress
// window makeProgress made once the window was disabled (made before, it would be
// disabled with it); that shows once work has lasted half a second, its Cancel, Escape or
// closing sets stop, and it is gone when this returns. An exception from work is thrown
// again here, once work has returned.
void RunInBackground(QWidget& window, const std::function<QProgressDialog*()>& makeProgress, std::atomic<int>& stop,
                     const std::function<void()>& work, const std::function<void(QProgressDialog&)>& refresh);

// Shows in progress how far a walk over the checked nodes' files has come, and the file
// it is at, elided to the window's fixed width.
void ShowFilesProgress(QProgressDialog& progress, const CopyProgress& done, const QString& source);

} // namespace tarnwick
