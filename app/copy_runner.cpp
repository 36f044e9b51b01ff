#include "app/copy_runner.h"

#include "app/core_text.h"
#include "app/dialogs.h"
#include "copy/copy_plan.h"
#include "reader/error.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <mutex>
#include <thread>

namespace tarnwick {

namespace {

// How often the window takes the copy's news: often enough to look live, seldom enough
// that appending to the log never dominates.
constexpr int kRefreshMilliseconds = 50;
constexpr int kProgressAfterMilliseconds = 500;

// Keeps whatever is done to the window while the copy runs from acting on the tree the
// copy reads, now or once the copy is over. Disabled, the window takes no click, key,
// shortcut, drag or drop; a request to close it still comes, and is refused.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget& window) : window_(window), focus_(window.focusWidget())
    {
        window_.setEnabled(false);
        window_.installEventFilter(this);
    }
    ~InputBlocker() override
    {
        window_.removeEventFilter(this);
        window_.setEnabled(true);
        // Disabling took the focus away; a keyboard goes on where it was.
        if (focus_ != nullptr)
            focus_->setFocus();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_ || event->type() != QEvent::Close)
            return false;
        event->ignore(); // the tree must outlive the copy
        return true;
    }

private:
    QWidget& window_;
    QPointer<QWidget> focus_;
};

// The width the progress window's text may take: QProgressDialog lays its label out
// over the window's width less the style's margins (a tenth of it at most on each side).
int TextWidth(const QProgressDialog& progress)
{
    const auto margin = [&](QStyle::PixelMetric side) {
        return std::min(progress.width() / 10, progress.style()->pixelMetric(side, nullptr, &progress));
    };
    return progress.width() - margin(QStyle::PM_LayoutLeftMargin) - margin(QStyle::PM_LayoutRightMargin);
}

// What the copying thread hands to the window's thread.
struct CopyNews {
    std::mutex mutex;
    LogLines lines;
    CopyProgress progress;
    std::string source; // progress.source points into the copy's own memory
};

} // namespace

QString CopySummaryLine(const CopySummary& summary)
{
    const QString counts =
        QStringLiteral("%1 copied, %2 failed, %3 refused").arg(summary.copied).arg(summary.failed).arg(summary.refused);
    if (summary.cancelled)
        return QStringLiteral("Copy cancelled: ") + counts;
    if (summary.failed + summary.refused > 0)
        return QStringLiteral("Copy done, but some files were not copied: ") + counts;
    return QStringLiteral("Copy done: ") + counts;
}

CopySummary WindowCopy::Run()
{
    // A destination where nothing can be written is one error, not a failure per file.
    if (const std::string problem = DestinationProblem(chosenFolder); !problem.empty())
        throw Error("The destination cannot be written: " + problem);

    CopyNews news;
    std::atomic<int> stop{0};
    CopyOptions options;
    options.stop = &stop;
    options.reason = [&](std::string_view file, std::string_view reason) {
        std::lock_guard lock(news.mutex);
        news.lines.Append("    " + std::string(file) + ": " + std::string(reason));
    };
    options.progress = [&](const CopyProgress& progress) {
        {
            std::lock_guard lock(news.mutex);
            news.progress = progress;
            news.source.assign(progress.source);
        }
        if (onCopyingThread)
            onCopyingThread(progress);
    };
    const LogSink log = [&](std::string_view line) {
        std::lock_guard lock(news.mutex);
        news.lines.Append(line);
    };

    const InputBlocker blocker(window);
    QEventLoop loop;
    CopySummary summary;
    std::thread copying([&] {
        try {
            summary = CopyCheckedFiles(tree, chosenFolder, log, options);
        } catch (const std::exception& error) {
            log(std::string("Copy stopped: ") + error.what());
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QProgressDialog* progressWindow = dialogs.MakeCopyProgress(&window);
    progressWindow->setMinimumDuration(kProgressAfterMilliseconds);
    // The half second counts from here: QProgressDialog starts its clock only at a value
    // at its minimum, and the copy may be files ahead by the window's first look.
    progressWindow->setValue(0);
    // Cancel, Escape and closing the progress window all stop the copy.
    QObject::connect(progressWindow, &QProgressDialog::canceled, [&] { stop.store(1); });
    QObject::connect(progressWindow, &QDialog::rejected, [&] { stop.store(1); });
    const auto refresh = [&] {
        LogLines lines;
        CopyProgress progress;
        QString source;
        {
            std::lock_guard lock(news.mutex);
            std::swap(lines, news.lines);
            progress = news.progress;
            source = FromCore(news.source);
        }
        if (!lines.Empty())
            appendLog(lines);
        if (stop.load() == 0 && progress.filesTotal > 0) {
            progressWindow->setMaximum(static_cast<int>(std::min<size_t>(progress.filesTotal, INT_MAX)));
            progressWindow->setLabelText(QStringLiteral("%1 of %2 files\n%3")
                                             .arg(progress.filesDone)
                                             .arg(progress.filesTotal)
                                             .arg(progressWindow->fontMetrics().elidedText(
                                                 source, Qt::ElideMiddle, TextWidth(*progressWindow))));
            progressWindow->setValue(static_cast<int>(std::min<size_t>(progress.filesDone, INT_MAX)));
        }
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, refresh);
    timer.start(kRefreshMilliseconds);
    loop.exec();
    copying.join();
    timer.stop();
    refresh();
    delete progressWindow;
    // A copy of nothing checked logs nothing at all, as it always has.
    if (summary.copied + summary.failed + summary.refused > 0 || summary.cancelled) {
        LogLines last;
        last.Append(CopySummaryLine(summary).toStdString());
        appendLog(last);
    }
    return summary;
}

} // namespace tarnwick
