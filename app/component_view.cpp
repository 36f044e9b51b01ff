#include "app/component_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleFactory>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarnwick {

namespace {

// The desktop's style, except for the branch area left of each row, which Qt's "Windows"
// style fills with dotted connecting lines and +/- expand buttons.
class BranchLinesStyle : public QProxyStyle {
public:
    BranchLinesStyle() : lines_(QStyleFactory::create(QStringLiteral("Windows"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorBranch && lines_ != nullptr)
            lines_->drawPrimitive(element, option, painter, widget);
        else
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    std::unique_ptr<QStyle> lines_;
};

} // namespace

ComponentTreeView::ComponentTreeView(QWidget* parent) : QTreeView(parent)
{
    auto* style = new BranchLinesStyle;
    style->setParent(this);
    setStyle(style);

    // The column's width is set here alone (updateGeometries); a stretched column would
    // follow the view's width instead, and the header's own fitting measures every row.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    connect(this, &QTreeView::collapsed, this, [this] { widest_ = 0; });
}

void ComponentTreeView::reset()
{
    widest_ = 0;
    QTreeView::reset();
}

void ComponentTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    widest_ = 0;
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void ComponentTreeView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        widest_ = 0;
    QTreeView::changeEvent(event);
}

// QTreeView calls this after every change of the rows laid out (expanding, collapsing, a
// new model) and of the view's size, before it sets the scroll bars from the column's
// width.
void ComponentTreeView::updateGeometries()
{
    // Resizing the column comes back here through the header; so may the layout that
    // finding the rows on screen can set off.
    if (!fitting_ && header()->count() > 0) {
        fitting_ = true;
        widest_ = std::max(widest_, WidestRowShown());
        const int width = std::max(widest_, viewport()->width());
        if (columnWidth(0) != width)
            setColumnWidth(0, width);
        fitting_ = false;
    }
    QTreeView::updateGeometries();
}

void ComponentTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    if (dy != 0 && !fitting_ && WidestRowShown() > widest_)
        updateGeometries();
}

void ComponentTreeView::ExpandAllBelow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Below a project's only node lies the whole tree, which Qt lays out in one pass that
    // opens each node as it goes.
    if (!index.parent().isValid() && model()->rowCount() == 1) {
        expandAll();
        return;
    }
    // Elsewhere each node with children is marked open while a layout is pending, which
    // only stores it; Qt's expandRecursively would also look up every leaf.
    ForEachWithChildrenPendingLayout(index, [this](const QModelIndex& node) { expand(node); });
}

void ComponentTreeView::CollapseAllBelow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    ForEachWithChildrenPendingLayout(index, [this](const QModelIndex& node) { collapse(node); });
    emit collapsed(index);
}

// With a layout pending, expanding or collapsing a node only records it, where it would
// otherwise look the node up among every row laid out; the layout comes once, after.
void ComponentTreeView::ForEachWithChildrenPendingLayout(const QModelIndex& top,
                                                         const std::function<void(const QModelIndex&)>& act)
{
    scheduleDelayedItemsLayout();
    std::vector<QModelIndex> pending{top};
    while (!pending.empty()) {
        const QModelIndex node = pending.back();
        pending.pop_back();
        const int rows = model()->rowCount(node);
        if (rows == 0)
            continue;
        act(node);
        for (int row = 0; row < rows; ++row)
            pending.push_back(model()->index(row, 0, node));
    }
}

void ComponentTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Asterisk && currentIndex().isValid()) {
        ExpandAllBelow(currentIndex());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ComponentTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!RowsShown(topLeft.parent()))
        return;
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

// Each row costs a lookup by position, which is constant time with uniform row heights,
// its ancestors for its depth, and one size hint; a screen holds a few dozen rows.
int ComponentTreeView::WidestRowShown() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0;
    const int bottom = viewport()->height();
    for (int y = 0; y < bottom;) {
        const QModelIndex index = indexAt(QPoint(0, y));
        if (!index.isValid())
            break;
        int level = rootIsDecorated() ? 1 : 0;
        for (QModelIndex above = index.parent(); above.isValid() && above != rootIndex(); above = above.parent())
            ++level;
        const QSize hint = itemDelegateForIndex(index)->sizeHint(option, index);
        widest = std::max(widest, level * indentation() + hint.width());
        y += std::max(hint.height(), 1);
    }
    return widest;
}

// Whether parent's children are laid out: the top level always is, any other level only
// when every node above it is expanded.
bool ComponentTreeView::RowsShown(const QModelIndex& parent) const
{
    for (QModelIndex node = parent; node.isValid(); node = node.parent()) {
        if (!isExpanded(node))
            return false;
    }
    return true;
}

} // namespace tarnwick
