/*
 * Turns clicks and key presses on a row's check box into signals, outlines the box and makes room
 * for it. Rows that are not checkable keep the behaviour of QStyledItemDelegate. For the others,
 * each override asks the style for the indicator's rectangle, so the area clicked, the outline and
 * the row height follow the same style.
 */
#include "app/check_delegate.h"

#include "app/palette_colours.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace tarnwick {

bool CheckDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The style finds the indicator from the item's features, which initStyleOption fills in
        // from the index, so the bare option would not do.
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
        if (mouse->button() != Qt::LeftButton || !box.contains(mouse->position().toPoint()))
            return false;
        // The press and a double click on a box are swallowed, so that they neither
        // select nor expand; the release is the click.
        if (event->type() == QEvent::MouseButtonRelease)
            emit CheckBoxClicked(index);
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        emit CheckBoxKeyPressed(index);
        return true;
    }
    // The base class is not called for a checkable, enabled row, as it would flip the box in the
    // model itself.
    default:
        return false;
    }
}

void CheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // Unlike editorEvent, this does not ask whether the row is enabled, so a disabled box is
    // outlined too.
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return;
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(BoxOutline(option.palette), 1));
    painter->setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size: a 16 by 16 box
    // is shrunk to 15 by 15, and the outline covers exactly 16 by 16.
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->restore();
}

QSize CheckDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return size;
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    // The style places the indicator within item.rect, so it gets a rectangle of the base size;
    // only the indicator's height is used.
    item.rect = QRect(QPoint(0, 0), size);
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const int box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget).height();
    // With a 16 pixel box, a base height of 17 grows to 20, while one of 24 stays.
    size.setHeight(std::max(size.height(), box + kBoxGap));
    return size;
}

} // namespace tarnwick
