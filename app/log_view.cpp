#include "app/log_view.h"

#include "app/core_text.h"
#include "app/log_find_bar.h"
#include "app/palette_colours.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

// A layout that takes longer than this is a large log's: the next one waits eight times as
// long, so that laying out never takes more than a ninth of the time.
constexpr std::chrono::milliseconds kQuickLayout{2};
constexpr int kLayoutWaits = 8;

const QKeySequence kSaveLogKey(Qt::CTRL | Qt::SHIFT | Qt::Key_S);

// The keys the log takes for itself while it has the focus, before the window's shortcuts
// for the same keys (the tree's find) can act.
bool IsLogKey(QKeyEvent& key)
{
    return key.matches(QKeySequence::Find) || key.matches(QKeySequence::FindNext) ||
           key.matches(QKeySequence::FindPrevious) || QKeySequence(key.keyCombination()) == kSaveLogKey;
}

// Draws a link line as a link, and gives every row the width of the longest line or of
// the pane, whichever is wider: the view takes one row's size for all, and a selected
// row is then highlighted right across.
class LogDelegate : public QStyledItemDelegate {
public:
    LogDelegate(QListView& view, const LogModel& model) : QStyledItemDelegate(&view), view_(view), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (model_.Lines().Empty())
            return QStyledItemDelegate::sizeHint(option, index);
        const QModelIndex longest = model_.index(static_cast<int>(model_.Lines().Longest()));
        const QSize size = QStyledItemDelegate::sizeHint(option, longest.isValid() ? longest : index);
        return {std::max(size.width(), view_.viewport()->width()), size.height()};
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The pane's frame shows where the focus is; a dotted ring on a row would only
        // hide the letters under it.
        option->state &= ~QStyle::State_HasFocus;
        if (index.data(LogModel::kLinkRole).toBool()) {
            option->font.setUnderline(true);
            // A desktop's link colour may be faint on the pane's background.
            option->palette.setColor(QPalette::Text, ReadableLink(option->palette));
        }
    }

private:
    QListView& view_;
    const LogModel& model_;
};

} // namespace

LogView::LogView(QWidget* parent) : QListView(parent), model_(new LogModel(this)), findBar_(new LogFindBar(*this))
{
    setModel(model_);
    setItemDelegate(new LogDelegate(*this, *model_));
    setUniformItemSizes(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ContiguousSelection);
    // Rows as wide as the pane follow its width.
    setResizeMode(Adjust);
    setHorizontalScrollMode(ScrollPerPixel);

    const auto add = [this](const QString& text, QKeySequence::StandardKey key, auto act) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        // Only while the log has the focus: elsewhere these keys keep their meaning.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, act);
        addAction(action);
    };
    add(QStringLiteral("Copy"), QKeySequence::Copy, &LogView::CopySelection);
    add(QStringLiteral("Select All"), QKeySequence::SelectAll, &LogView::SelectAll);
    // A hand over a link tells that it can be clicked.
    viewport()->setMouseTracking(true);
    layoutTimer_.setSingleShot(true);
    connect(&layoutTimer_, &QTimer::timeout, this, [this] { LayOutNewRows(); });
}

void LogView::AppendLine(std::string_view line)
{
    model_->Append(line);
    LayOutNewRows();
}

void LogView::AppendLines(const LogLines& lines)
{
    model_->Append(lines);
    LayOutNewRows();
}

void LogView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // QListView lays every row out again for each insert, a million rows for each batch of
    // a long copy; rows only ever come at the end here, so the layout is held back and
    // done when due.
    QAbstractItemView::rowsInserted(parent, start, end);
    newRows_ = true;
}

void LogView::LayOutNewRows(bool now)
{
    if (!newRows_)
        return;
    const auto start = std::chrono::steady_clock::now();
    if (!now && start < nextLayout_) {
        if (!layoutTimer_.isActive())
            layoutTimer_.start(std::chrono::ceil<std::chrono::milliseconds>(nextLayout_ - start));
        return;
    }
    layoutTimer_.stop();
    newRows_ = false;
    const QScrollBar* rows = verticalScrollBar();
    // The scroll bar still counts the rows laid out before.
    const bool following = rows->value() >= rows->maximum();
    doItemsLayout();
    if (following)
        scrollToBottom();
    const auto took = std::chrono::steady_clock::now() - start;
    nextLayout_ = took < kQuickLayout ? start : start + took * (kLayoutWaits + 1);
}

void LogView::ShowLastLine()
{
    LayOutNewRows(true);
    scrollToBottom();
}

void LogView::AppendLink(std::string_view line, const QString& menuText, std::function<void()> open)
{
    model_->AppendLink(line, {menuText, std::move(open)});
    LayOutNewRows();
}

bool LogView::OpenLink(size_t line)
{
    const LogModel::Link* link = model_->LinkAt(line);
    if (link == nullptr)
        return false;
    // The link may open a modal dialog, whose events could append to the very map.
    const std::function<void()> open = link->open;
    open();
    return true;
}

QString LogView::Text() const { return FromCore(Lines().Text(0, Lines().Size())); }

std::pair<size_t, size_t> LogView::Selection() const
{
    // One range, the selection being contiguous; as ranges are kept, taken as a span.
    const QItemSelection ranges = selectionModel()->selection();
    if (ranges.isEmpty())
        return {0, 0};
    int top = ranges.front().top();
    int bottom = ranges.front().bottom();
    for (const QItemSelectionRange& range : ranges) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
    }
    return {static_cast<size_t>(top), static_cast<size_t>(bottom) + 1};
}

void LogView::SelectLine(size_t line)
{
    const QModelIndex index = model_->index(static_cast<int>(line));
    if (!index.isValid())
        return;
    LayOutNewRows(true);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void LogView::SelectAll() { selectAll(); }

void LogView::CopySelection() const
{
    const auto [first, end] = Selection();
    if (first < end)
        QGuiApplication::clipboard()->setText(FromCore(Lines().Text(first, end)));
}

std::optional<size_t> LogView::LinkUnder(QPoint point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || model_->LinkAt(static_cast<size_t>(index.row())) == nullptr)
        return std::nullopt;
    return static_cast<size_t>(index.row());
}

bool LogView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    // Only a line the pane cuts off on either side is shown whole beside the mouse.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.data(Qt::ToolTipRole).toString();
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    if (text.isEmpty() || (horizontalScrollBar()->value() == 0 &&
                           2 * margin + fontMetrics().horizontalAdvance(text) <= viewport()->width())) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), text, viewport());
    return true;
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    pressedLink_.reset();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier)
        pressedLink_ = LinkUnder(event->position().toPoint());
    QListView::mousePressEvent(event);
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        viewport()->setCursor(LinkUnder(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void LogView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    // A click opens a link; a drag that went off it and came back is a click all the same.
    const std::optional<size_t> pressed = std::exchange(pressedLink_, std::nullopt);
    if (event->button() == Qt::LeftButton && pressed && LinkUnder(event->position().toPoint()) == pressed)
        OpenLink(*pressed);
}

bool LogView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && IsLogKey(*static_cast<QKeyEvent*>(event))) {
        event->accept(); // comes back as a key press, to keyPressEvent
        return true;
    }
    return QListView::event(event);
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Find))
        return findBar_->Open();
    if (event->matches(QKeySequence::FindNext) || event->matches(QKeySequence::FindPrevious))
        return findBar_->FindNext(event->matches(QKeySequence::FindNext));
    if (QKeySequence(event->keyCombination()) == kSaveLogKey) {
        if (saveLog_)
            saveLog_();
        return;
    }
    const QModelIndex current = currentIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current.isValid() &&
        selectionModel()->isSelected(current) && OpenLink(static_cast<size_t>(current.row())))
        return;
    QListView::keyPressEvent(event);
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    QList<QAction*> items = actions();
    const auto [first, end] = Selection();
    items[0]->setEnabled(first < end);
    items[1]->setEnabled(!Lines().Empty());
    // The link the menu offers: the current line's, else the last one.
    const QModelIndex current = currentIndex();
    size_t linkLine = current.isValid() ? static_cast<size_t>(current.row()) : 0;
    const LogModel::Link* offered =
        current.isValid() && selectionModel()->isSelected(current) ? model_->LinkAt(linkLine) : nullptr;
    if (offered == nullptr)
        offered = model_->LastLink(&linkLine);
    QAction save(QStringLiteral("Save log…"));
    if (saveLog_) {
        connect(&save, &QAction::triggered, this, [this] { saveLog_(); });
        items.append(&save);
    }
    QAction link;
    if (offered != nullptr) {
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
