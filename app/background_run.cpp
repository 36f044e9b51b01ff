#include "app/background_run.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <thread>

namespace tarnwick {

namespace {

// How often the window takes the work's news: often enough to look live, seldom enough
// that showing it never dominates.
constexpr int kRefreshMilliseconds = 50;
constexpr int kProgressAfterMilliseconds = 500;

// Keeps whatever is done to the window while the work runs from acting on what the work
// reads, now or once it is over. Disabled, the window takes no click, key, shortcut, drag
// or drop; a request to close it still comes, and is refused.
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
        event->ignore(); // the tree must outlive the work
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

} // namespace

void RunInBackground(QWidget& window, const std::function<QProgressDialog*()>& makeProgress, std::atomic<int>& stop,
                     const std::function<void()>& work, const std::function<void(QProgressDialog&)>& refresh)
{
    const InputBlocker blocker(window);
    const std::unique_ptr<QProgressDialog> owned(makeProgress());
    QProgressDialog& progress = *owned;
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread working([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Called by name, the call is made and freed inside Qt alone. A functor would be
        // freed by whichever thread lets go of it last, through a count ThreadSanitizer
        // cannot see in Debian's Qt, which it reports as a race.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });

    progress.setMinimumDuration(kProgressAfterMilliseconds);
    // The half second counts from here: QProgressDialog starts its clock only at a value
    // at its minimum, and the work may be files ahead by the window's first look.
    progress.setValue(0);
    // Cancel, Escape and closing the progress window all stop the work.
    QObject::connect(&progress, &QProgressDialog::canceled, [&] { stop.store(1); });
    QObject::connect(&progress, &QDialog::rejected, [&] { stop.store(1); });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { refresh(progress); });
    timer.start(kRefreshMilliseconds);
    loop.exec();
    working.join();
    timer.stop();
    refresh(progress);
    if (failure)
        std::rethrow_exception(failure);
}

void ShowFilesProgress(QProgressDialog& progress, const CopyProgress& done, const QString& source)
{
    if (done.filesTotal == 0)
        return;
    progress.setMaximum(static_cast<int>(std::min<size_t>(done.filesTotal, INT_MAX)));
    progress.setLabelText(
        QStringLiteral("%1 of %2 files\n%3")
            .arg(done.filesDone)
            .arg(done.filesTotal)
            .arg(progress.fontMetrics().elidedText(source, Qt::ElideMiddle, TextWidth(progress))));
    progress.setValue(static_cast<int>(std::min<size_t>(done.filesDone, INT_MAX)));
}

} // namespace tarnwick
