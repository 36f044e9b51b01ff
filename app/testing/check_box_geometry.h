#pragma once

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace tarnwick::testing {

// Where the view's style puts index's check box, worked out apart from the program's
// own hit test so that a click there tests it.
inline QRect CheckBoxRect(const QTreeView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(index);
    option.widget = &view;
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data(Qt::DisplayRole).toString();
    option.checkState = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
    option.font = view.font();
    option.fontMetrics = QFontMetrics(view.font());
    option.showDecorationSelected = view.style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, &view);
    return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
}

} // namespace tarnwick::testing
