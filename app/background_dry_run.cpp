#include "app/background_dry_run.h"

#include "app/background_run.h"
#include "app/core_text.h"
#include "app/dialogs.h"

#include <QProgressDialog>

#include <mutex>

namespace tarnwick {

std::optional<DryRunSummary> BackgroundDryRun::Run()
{
    std::mutex mutex;
    CopyProgress news;
    std::string source; // news.source points into the walk's own memory
    std::atomic<int> stop{0};
    CopyOptions options;
    options.stop = &stop;
    // The preview shows what a mirror would remove, for the user to choose it there.
    options.mirror = MirrorMode::Trash;
    options.progress = [&](const CopyProgress& progress) {
        {
            std::lock_guard lock(mutex);
            news = progress;
            source.assign(progress.source);
        }
        if (onWorkingThread)
            onWorkingThread(progress);
    };

    const auto makeProgress = [&] {
        QProgressDialog* progress = dialogs.MakeCopyProgress(&window);
        progress->setWindowTitle(QStringLiteral("Preview copy"));
        return progress;
    };
    DryRunSummary preview;
    RunInBackground(
        window, makeProgress, stop, [&] { preview = SummariseDryRun(tree, chosenFolder, options); },
        [&](QProgressDialog& progressWindow) {
            CopyProgress done;
            QString at;
            {
                std::lock_guard lock(mutex);
                done = news;
                at = FromCore(source);
            }
            if (stop.load() == 0)
                ShowFilesProgress(progressWindow, done, at);
        });
    // A preview of part of the files would tell the user less than nothing.
    if (stop.load() != 0)
        return std::nullopt;
    return preview;
}

} // namespace tarnwick
