#pragma once

#include "tree/check_propagation.h"
#include "tree/component_tree.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>

#include <vector>

namespace tarnwick {

class SourceMarks;

// Shows a ComponentTree to Qt's views. It holds a pointer to the tree, nothing of its
// own: an index's internal id is its NodeId, and every answer is read from the tree.
// Whoever changes the tree tells the model (ResetTree, ChecksWritten), so that a view
// repaints.
class ComponentTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit ComponentTreeModel(QObject* parent = nullptr);

    // Shows tree instead of whatever was shown before; nullptr shows nothing. Call it
    // around a change of the tree's shape: BeginTreeChange before, EndTreeChange after.
    void BeginTreeChange();
    void EndTreeChange(const ComponentTree* tree);

    // Check boxes on or off for every node. Off until the window turns them on.
    void SetCheckBoxes(bool on);
    bool CheckBoxes() const { return checkBoxes_; }

    // Repaints the check boxes of the nodes whose marks changed, with one dataChanged per run of
    // siblings: a click on the root of a huge tree must not raise a signal per node.
    void ChecksWritten(const CheckWrites& writes);

    // The nodes whose file is missing or cannot be read, shown greyed with the reason in
    // their tip; they and every node above them carry a warning mark, and a branch's tip
    // tells how many are below it. nullptr marks none. It must outlive the model, or be
    // replaced first.
    void SetSourceMarks(const SourceMarks* marks) { marks_ = marks; }
    // Repaints nodes newly marked and the nodes above them, in runs of siblings as
    // ChecksWritten does.
    void MarksWritten(const std::vector<NodeId>& nodes);
    // Repaints every node's marks: they were all replaced.
    void AllMarksWritten();

    NodeId Node(const QModelIndex& index) const;
    QModelIndex IndexOf(NodeId node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // One dataChanged per run of siblings among nodes, for roles.
    void ChangedInRuns(const std::vector<NodeId>& nodes, const QList<int>& roles);
    QColor GreyedText() const;
    QIcon WarningMark() const;

    const ComponentTree* tree_ = nullptr;
    const SourceMarks* marks_ = nullptr;
    bool checkBoxes_ = false;
    // The greyed colour worked out for the application's palette with this cache key.
    mutable qint64 greyedFor_ = -1;
    mutable QColor greyed_;
    mutable QIcon warning_;
};

} // namespace tarnwick
