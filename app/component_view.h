#pragma once

#include <QTreeView>

#include <functional>

namespace tarnwick {

// The project tree's view. It draws connecting lines between the nodes whatever the
// desktop's style, since a component's parts are told from its files by the lines alone.
// A click on the project node of a big project changes
// thousands of runs of rows that sit under collapsed nodes; QTreeView looks each of them
// up among its visible rows, one linear search per run, to repaint rows that are not on
// screen. This view skips the runs no row of which can be on screen: whatever they show
// is read afresh when their parent is expanded.
//
// Long names are not cut short: the single column is as wide as the widest row seen on
// screen, and never narrower than the view, so that a horizontal scroll bar reaches the
// end of every name shown. Measuring every row would cost seconds in a big project, so
// only the rows on screen are measured, as they come into view. The width only grows
// while rows are scrolled to or expanded; it is measured afresh when rows go away.
class ComponentTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit ComponentTreeView(QWidget* parent = nullptr);

    void reset() override;

    // Opens every node below index, however deep, at the cost of one layout; also on the
    // '*' key, in place of Qt's own, which lays the view out again for every node.
    void ExpandAllBelow(const QModelIndex& index);
    // Closes index and every node below it, so that opening it again shows one level.
    void CollapseAllBelow(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    void ForEachWithChildrenPendingLayout(const QModelIndex& top, const std::function<void(const QModelIndex&)>& act);
    bool RowsShown(const QModelIndex& parent) const;
    // The width the column needs for the widest row on screen, indentation included.
    int WidestRowShown() const;

    int widest_ = 0;
    bool fitting_ = false;
};

} // namespace tarnwick
