#include "app/component_view.h"

#include <QProxyStyle>
#include <QStyleFactory>

#include <memory>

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
}

void ComponentTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                    const QList<int>& roles)
{
    if (!RowsShown(topLeft.parent()))
        return;
    QTreeView::dataChanged(topLeft, bottomRight, roles);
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
