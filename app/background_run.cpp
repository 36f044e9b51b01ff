#include "app/background_run.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QProgressDialog>
#include <QShortcut>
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

constexpr const char* kReadableWhileBusy = "tarnwickReadableWhileBusy";

// The widget a shortcut belongs to, for a QShortcut or a widget's QAction; null for others.
QWidget* ShortcutOwner(QObject* shortcut)
{
    if (qobject_cast<QShortcut*>(shortcut) != nullptr || qobject_cast<QAction*>(shortcut) != nullptr)
        return qobject_cast<QWidget*>(shortcut->parent());
    return nullptr;
}

// Keeps whatever is done to the window while the work runs from acting on what the work
// reads, now or once it is over. Its controls are disabled, but for those kept readable,
// so they take no click, key or shortcut of theirs; the window's own shortcuts and drops
// are dropped here, and a request to close it is refused.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget& window) : window_(window), focus_(window.focusWidget())
    {
        for (QWidget* control : window_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->isWindow() || !control->isEnabled() || control->property(kReadableWhileBusy).toBool())
                continue;
            control->setEnabled(false);
            disabled_.append(control);
        }
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputBlocker() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const QPointer<QWidget>& control : disabled_)
            if (control != nullptr)
                control->setEnabled(true);
        // Disabling took the focus away; a keyboard goes on where it was.
        if (focus_ != nullptr)
            focus_->setFocus();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            if (watched != &window_)
                return false;
            event->ignore(); // the tree must outlive the work
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (!Blocked(qobject_cast<QWidget*>(watched)))
                return false;
            event->ignore();
            return true;
        case QEvent::Shortcut:
            return Blocked(ShortcutOwner(watched));
        default:
            return false;
        }
    }

private:
    // Whether widget is of the window and outside the controls kept readable.
    bool Blocked(const QWidget* widget) const
    {
        if (widget == nullptr || (widget != &window_ && !window_.isAncestorOf(widget)))
            return false;
        for (; widget != nullptr && widget != &window_; widget = widget->parentWidget())
            if (widget->property(kReadableWhileBusy).toBool())
                return false;
        return true;
    }

    QWidget& window_;
    QPointer<QWidget> focus_;
    QList<QPointer<QWidget>> disabled_;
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

void KeepReadableWhileBusy(QWidget& control) { control.setProperty(kReadableWhileBusy, true); }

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
    progress.setLabelText(QStringLiteral("%1 of %2 files\n%3")
                              .arg(done.filesDone)
                              .arg(done.filesTotal)
                              .arg(progress.fontMetrics().elidedText(source, Qt::ElideMiddle, TextWidth(progress))));
    progress.setValue(static_cast<int>(std::min<size_t>(done.filesDone, INT_MAX)));
}

} // namespace tarnwick
