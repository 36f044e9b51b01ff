#pragma once

#include <QStyledItemDelegate>

namespace tarnwick {

// Tells the two ways of flipping a check box apart. Qt's delegate flips the box itself
// on a mouse release over it and on the space bar alike; here each way is announced
// instead and left to the window, because only a mouse click carries the state on to
// the node's subtree and ancestors. Nothing is written to the model from here.
class CheckDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Rows with a check box are at least kBoxGap pixels taller than the box, so that the
    // boxes of neighbouring rows stand apart, and the first clears the view's border.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The style's item, and over its check box an outline that stands out from the
    // background on any palette: some styles draw it barely darker than the background.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kBoxGap = 4;

signals:
    // The left button was released over index's check box.
    void CheckBoxClicked(const QModelIndex& index);
    // The space bar (or the Select key) was pressed with index current.
    void CheckBoxKeyPressed(const QModelIndex& index);
};

} // namespace tarnwick
