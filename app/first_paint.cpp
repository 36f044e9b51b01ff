#include "app/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tarnwick {

namespace {

// Watches one window for its first paint, hands act to the event loop and goes.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> act) : QObject(&window), act_(std::move(act))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Not from inside the paint: the picture reaches the screen only once every
            // widget of the window has painted its part.
            QTimer::singleShot(0, watched, std::move(act_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> act_;
};

} // namespace

void AfterFirstPaint(QWidget& window, std::function<void()> act) { new FirstPaintWatch(window, std::move(act)); }

} // namespace tarnwick
