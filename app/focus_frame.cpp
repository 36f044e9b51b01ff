#include "app/focus_frame.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>

namespace tarnwick {

namespace {

// Over a pane's one-pixel border and the pixel inside it: wide enough to be seen at a
// glance, narrow enough to leave the rows and lines alone.
constexpr int kWidth = 2;

} // namespace

FocusFrame::FocusFrame(QWidget& pane) : QWidget(&pane), pane_(pane)
{
    setObjectName(pane.objectName() + QStringLiteral("FocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    pane.installEventFilter(this);
    Follow();
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Resize:
        Follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusFrame::Follow()
{
    const QRect all = pane_.rect();
    setGeometry(all);
    // Only the ring is the frame's: the pane's contents inside it are painted as if it
    // were not there, and scroll as fast.
    setMask(QRegion(all) - QRegion(all.adjusted(kWidth, kWidth, -kWidth, -kWidth)));
    setVisible(pane_.hasFocus());
    // Above whatever the pane has put on top of its contents since.
    raise();
}

void FocusFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
}

} // namespace tarnwick
