#include "app/component_view.h"

namespace tarnwick {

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
