#pragma once

#include "copy/copy_checked.h"
#include "app/not_copied_files.h"
#include "app/log_lines.h"
#include "tree/component_tree.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tarnwick {

class Dialogs;

// Copies the checked nodes' files on a thread of its own while the window's thread stays
// free to paint: the log fills in batches as the copy goes, a progress window with a
// Cancel button shows once the copy has lasted half a second, and the window is disabled
// until the copy ends: input to it is dropped, never kept for later.
struct BackgroundCopy {
    QWidget& window;
    Dialogs& dialogs;
    const ComponentTree& tree;
    std::string chosenFolder;
    // Receives log lines, in order, a batch at a time, on the window's thread. A file
    // that is not copied has on the line after its own, indented, the file the reason is
    // about (the target where its side failed, else the source) and the reason.
    std::function<void(const LogLines& lines)> appendLog;
    // Receives the summary line that ends a copy of anything, on the window's thread, with
    // the files the copy did not copy, failed or refused, in the walk's order.
    std::function<void(const std::string& line, NotCopiedFiles notCopied)> appendSummary;
    // For tests: called on the copying thread as each file starts and as a large one goes.
    std::function<void(const CopyProgress&)> onCopyingThread;
    // Leave targets newer than their sources as they are.
    bool keepNewerTargets = false;
    // What becomes of the files an earlier copy wrote that are no longer checked.
    MirrorMode mirror = MirrorMode::Off;
    // chosenFolder names an archive to write, whose kind its name tells, rather than a folder.
    bool intoArchive = false;

    // Returns when the copy has ended, cancelled or not. Throws Error, having copied
    // nothing, when nothing can be written below chosenFolder (as the dry run tells).
    CopySummary Run();
};

// The log's last line after a copy: the counts, and whether it was cancelled or left
// files out.
QString CopySummaryLine(const CopySummary& summary, bool archive = false);

} // namespace tarnwick
