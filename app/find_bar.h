#pragma once

#include "tree/component_tree.h"

#include <QLineEdit>

#include <functional>

class QTreeView;

namespace tarnwick {

class ComponentTreeModel;

// Find, over the bottom of the tree rather than in the window's layout: Ctrl+F opens a
// field, Enter (or F3) selects the next node whose text holds what was typed, Shift+Enter
// (or Shift+F3) the one before, expanding collapsed branches on the way; Escape closes it.
// A node found is never left under the field.
class FindBar : public QLineEdit {
public:
    FindBar(QWidget& window, QTreeView& view, const ComponentTreeModel& model,
            std::function<const ComponentTree&()> tree);

    // Opens the field with its text selected, ready to be typed over.
    void Open();
    // Selects the next match after the current node (before it when not forward).
    void FindNext(bool forward);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Lays the field over the bottom of the tree's rows, or over their top.
    void PlaceOverTree(bool atTop = false);
    void ShowClearOfField(const QModelIndex& index);
    // A field that found nothing says so by its colour, until it is typed in again.
    void ShowNoMatch(bool noMatch);
    bool Covers(const QModelIndex& index) const;

    QTreeView& view_;
    const ComponentTreeModel& model_;
    std::function<const ComponentTree&()> tree_;
};

} // namespace tarnwick
