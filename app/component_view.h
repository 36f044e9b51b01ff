#pragma once

#include <QTreeView>

namespace tarnwick {

// The project tree's view. It draws connecting lines between the nodes whatever the
// desktop's style, since a component's parts are told from its files by the lines alone.
// A click on the project node of a big project changes
// thousands of runs of rows that sit under collapsed nodes; QTreeView looks each of them
// up among its visible rows, one linear search per run, to repaint rows that are not on
// screen. This view skips the runs no row of which can be on screen: whatever they show
// is read afresh when their parent is expanded.
class ComponentTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit ComponentTreeView(QWidget* parent = nullptr);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;

private:
    bool RowsShown(const QModelIndex& parent) const;
};

} // namespace tarnwick
