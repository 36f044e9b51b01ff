#include "bench/gui/hand_drawn_log_view.h"

#include "app/core_text.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace tarnwick {

namespace {

// The space left of the text, as a text box leaves it.
constexpr int kMargin = 4;
// A tooltip shows this much of a line at most: a name may be a megabyte long.
constexpr qsizetype kTipCharacters = 2000;

// How many of a line's bytes can reach a right edge this far from where its text starts:
// a character takes at most four bytes, and at least a pixel. A line of a megabyte is not
// made into text and laid out whole for every repaint.
size_t BytesReaching(int right) { return (static_cast<size_t>(std::max(right, 0)) + 1) * 4; }

} // namespace

HandDrawnLogView::HandDrawnLogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    const auto add = [this](const QString& text, QKeySequence::StandardKey key, auto act) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        // Only while the log has the focus: elsewhere these keys keep their meaning.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, act);
        addAction(action);
    };
    add(QStringLiteral("Copy"), QKeySequence::Copy, &HandDrawnLogView::CopySelection);
    add(QStringLiteral("Select All"), QKeySequence::SelectAll, &HandDrawnLogView::SelectAll);
    // A hand over a link tells that it can be clicked.
    viewport()->setMouseTracking(true);
}

void HandDrawnLogView::AppendLine(std::string_view line)
{
    Grow([&] { lines_.Append(line); });
}

void HandDrawnLogView::AppendLines(const LogLines& lines)
{
    if (!lines.Empty())
        Grow([&] { lines_.Append(lines); });
}

void HandDrawnLogView::Grow(const std::function<void()>& append)
{
    QScrollBar* rows = verticalScrollBar();
    const bool following = rows->value() >= rows->maximum();
    const size_t before = lines_.Size();
    append();
    // Only the longest line is measured as lines come: a line shorter in bytes is rarely
    // wider, and one that is widens the view when it is drawn.
    if (lines_.Longest() >= before)
        Widen(fontMetrics().horizontalAdvance(FromCore(lines_.Line(lines_.Longest()))));
    UpdateScrollBars();
    if (following)
        rows->setValue(rows->maximum());
    viewport()->update();
}

void HandDrawnLogView::AppendLink(std::string_view line, const QString& menuText, std::function<void()> open)
{
    // A line break in it would make it several lines; the link is the first.
    links_[lines_.Size()] = {menuText, std::move(open)};
    AppendLine(line);
}

bool HandDrawnLogView::OpenLink(size_t line)
{
    const auto found = links_.find(line);
    if (found == links_.end())
        return false;
    // The link may open a modal dialog, whose events could append to this very map.
    const std::function<void()> open = found->second.open;
    open();
    return true;
}

const HandDrawnLogView::Link* HandDrawnLogView::MenuLink(size_t* line) const
{
    if (links_.empty())
        return nullptr;
    auto found = selected_ ? links_.find(cursor_) : links_.end();
    if (found == links_.end())
        found = std::prev(links_.end());
    *line = found->first;
    return &found->second;
}

QString HandDrawnLogView::Text() const { return FromCore(lines_.Text(0, lines_.Size())); }

std::pair<size_t, size_t> HandDrawnLogView::Selection() const
{
    if (!selected_)
        return {0, 0};
    return {std::min(anchor_, cursor_), std::max(anchor_, cursor_) + 1};
}

void HandDrawnLogView::SelectAll()
{
    if (lines_.Empty())
        return;
    selected_ = true;
    anchor_ = 0;
    cursor_ = lines_.Size() - 1;
    viewport()->update();
}

void HandDrawnLogView::CopySelection() const
{
    const auto [first, end] = Selection();
    if (first < end)
        QGuiApplication::clipboard()->setText(FromCore(lines_.Text(first, end)));
}

int HandDrawnLogView::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int HandDrawnLogView::RowsInView() const { return std::max(1, viewport()->height() / RowHeight()); }

size_t HandDrawnLogView::LineAt(QPoint point) const
{
    const qint64 top = verticalScrollBar()->value();
    const qint64 line = top + (point.y() >= 0 ? point.y() / RowHeight() : -1);
    return static_cast<size_t>(std::clamp<qint64>(line, 0, static_cast<qint64>(lines_.Size()) - 1));
}

std::optional<size_t> HandDrawnLogView::LinkUnder(QPoint point) const
{
    if (point.y() < 0)
        return std::nullopt;
    const size_t line =
        static_cast<size_t>(verticalScrollBar()->value()) + static_cast<size_t>(point.y() / RowHeight());
    if (links_.count(line) == 0)
        return std::nullopt;
    return line;
}

void HandDrawnLogView::MoveCursor(size_t line, bool extend)
{
    if (!extend || !selected_)
        anchor_ = line;
    cursor_ = line;
    selected_ = true;
    QScrollBar* rows = verticalScrollBar();
    const auto top = static_cast<size_t>(rows->value());
    const auto shown = static_cast<size_t>(RowsInView());
    if (line < top)
        rows->setValue(static_cast<int>(line));
    else if (line >= top + shown)
        rows->setValue(static_cast<int>(line + 1 - shown));
    viewport()->update();
}

void HandDrawnLogView::Widen(int width)
{
    if (width > widest_) {
        widest_ = width;
        UpdateScrollBars();
    }
}

void HandDrawnLogView::UpdateScrollBars()
{
    // The vertical bar counts lines, so that the last one ends at the bottom edge.
    const int shown = RowsInView();
    const int count = static_cast<int>(std::min<size_t>(lines_.Size(), INT_MAX));
    QScrollBar* rows = verticalScrollBar();
    rows->setRange(0, std::max(0, count - shown));
    rows->setPageStep(shown);
    rows->setSingleStep(1);
    QScrollBar* sideways = horizontalScrollBar();
    sideways->setRange(0, std::max(0, kMargin + widest_ + kMargin - viewport()->width()));
    sideways->setPageStep(viewport()->width());
    sideways->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

void HandDrawnLogView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int rowHeight = RowHeight();
    const int scrolled = horizontalScrollBar()->value();
    const size_t top = static_cast<size_t>(verticalScrollBar()->value());
    const size_t reach = BytesReaching(scrolled + viewport()->width());
    const auto [first, end] = Selection();
    QRect row(0, 0, viewport()->width(), rowHeight);
    size_t line = top;
    int widest = widest_;
    QFont linkFont = font();
    linkFont.setUnderline(true);
    lines_.ForEach(top, top + static_cast<size_t>(RowsInView()) + 1, [&](std::string_view bytes) {
        const bool selected = line >= first && line < end;
        const bool link = links_.count(line) > 0;
        if (selected)
            painter.fillRect(row, palette().brush(QPalette::Highlight));
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : link ? QPalette::Link : QPalette::Text));
        painter.setFont(link ? linkFont : font());
        const QString text = FromCore(bytes.substr(0, reach));
        painter.drawText(kMargin - scrolled, row.top() + metrics.ascent(), text);
        if (bytes.size() <= reach && static_cast<qint64>(text.size()) * metrics.maxWidth() > widest)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        row.translate(0, rowHeight);
        ++line;
    });
    if (widest > widest_) // the scroll bar is changed once the painting is over
        QMetaObject::invokeMethod(
            this, [this, widest] { Widen(widest); }, Qt::QueuedConnection);
}

void HandDrawnLogView::resizeEvent(QResizeEvent* event)
{
    QScrollBar* rows = verticalScrollBar();
    const bool following = rows->value() >= rows->maximum();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (following)
        rows->setValue(rows->maximum());
}

void HandDrawnLogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        widest_ = 0;
        if (!lines_.Empty())
            widest_ = fontMetrics().horizontalAdvance(FromCore(lines_.Line(lines_.Longest())));
        UpdateScrollBars();
    }
}

bool HandDrawnLogView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    // A line the pane cuts off on either side is shown whole beside the mouse.
    const auto* help = static_cast<QHelpEvent*>(event);
    const qint64 row = help->pos().y() / RowHeight();
    const size_t line = static_cast<size_t>(verticalScrollBar()->value()) + static_cast<size_t>(row);
    QString text = line < lines_.Size() ? FromCore(lines_.Line(line)) : QString();
    const int scrolled = horizontalScrollBar()->value();
    if (text.isEmpty() || (scrolled == 0 && kMargin + fontMetrics().horizontalAdvance(text) <= viewport()->width())) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    if (text.size() > kTipCharacters)
        text = text.left(kTipCharacters) + QStringLiteral("…");
    QToolTip::showText(help->globalPos(), text, viewport());
    return true;
}

void HandDrawnLogView::mousePressEvent(QMouseEvent* event)
{
    if (lines_.Empty())
        return QAbstractScrollArea::mousePressEvent(event);
    const size_t line = LineAt(event->position().toPoint());
    const auto [first, end] = Selection();
    pressedLink_.reset();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier)
        pressedLink_ = LinkUnder(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        MoveCursor(line, event->modifiers().testFlag(Qt::ShiftModifier));
    else if (event->button() == Qt::RightButton && (line < first || line >= end))
        MoveCursor(line, false); // the menu's Copy then takes the line clicked on
}

void HandDrawnLogView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->buttons() == Qt::NoButton) {
        viewport()->setCursor(LinkUnder(at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (!selected_ || !event->buttons().testFlag(Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Dragging past the top or bottom edge scrolls on, a line a move.
    QScrollBar* rows = verticalScrollBar();
    if (at.y() < 0)
        rows->setValue(rows->value() - 1);
    else if (at.y() >= viewport()->height())
        rows->setValue(rows->value() + 1);
    MoveCursor(LineAt(at), true);
}

void HandDrawnLogView::mouseReleaseEvent(QMouseEvent* event)
{
    if (lines_.Empty())
        return QAbstractScrollArea::mouseReleaseEvent(event);
    event->accept(); // the press chose the lines
    // A click opens a link; a drag that went off it and came back is a click all the same.
    const std::optional<size_t> pressed = std::exchange(pressedLink_, std::nullopt);
    if (event->button() == Qt::LeftButton && pressed && LinkUnder(event->position().toPoint()) == pressed)
        OpenLink(*pressed);
}

void HandDrawnLogView::keyPressEvent(QKeyEvent* event)
{
    std::optional<size_t> to;
    if (!lines_.Empty()) {
        const size_t last = lines_.Size() - 1;
        const auto page = static_cast<size_t>(RowsInView());
        // Before anything is selected, the keys start from the top line in view.
        const size_t from = selected_ ? cursor_ : static_cast<size_t>(verticalScrollBar()->value());
        switch (event->key()) {
        case Qt::Key_Up:
            to = selected_ && from > 0 ? from - 1 : from;
            break;
        case Qt::Key_Down:
            to = selected_ ? std::min(last, from + 1) : from;
            break;
        case Qt::Key_PageUp:
            to = from - std::min(from, page);
            break;
        case Qt::Key_PageDown:
            to = std::min(last, from + page);
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = last;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (selected_ && OpenLink(cursor_))
                return;
            break;
        default:
            break;
        }
    }
    if (to)
        MoveCursor(*to, event->modifiers().testFlag(Qt::ShiftModifier));
    else
        QAbstractScrollArea::keyPressEvent(event); // Left and Right scroll; the rest go on to the window
}

void HandDrawnLogView::contextMenuEvent(QContextMenuEvent* event)
{
    QList<QAction*> items = actions();
    items[0]->setEnabled(selected_);
    items[1]->setEnabled(!lines_.Empty());
    size_t linkLine = 0;
    QAction link;
    if (const Link* offered = MenuLink(&linkLine)) {
        link.setText(offered->menuText);
        connect(&link, &QAction::triggered, this, [this, linkLine] { OpenLink(linkLine); });
        items.prepend(&link);
    }
    QMenu::exec(items, event->globalPos(), nullptr, this);
    // The shortcuts check for themselves.
    for (QAction* action : items)
        action->setEnabled(true);
}

} // namespace tarnwick
