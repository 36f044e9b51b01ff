#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QEvent;
class QKeySequence;
class QModelIndex;
class QPoint;

namespace tarnwick {

class ComponentTreeView;

// What the tree's context menu asks of the window.
struct TreeMenuHandlers {
    // Checks (or unchecks) index's branch as a click on its box would leave it.
    std::function<void(const QModelIndex& index, bool checked)> setBranch;
    std::function<void()> saveSelection;
    std::function<void()> loadSelection;
    // Shows what copying the checked files to a chosen folder would do, and offers the copy.
    std::function<void()> previewCopy;
    // Writes the checked files into an archive the user names.
    std::function<void()> copyToArchive;
    // Makes the next node (or with false the one before) whose file is missing or cannot
    // be read the current one.
    std::function<void(bool forward)> goToMissing;
    // Brings back the selection the last load replaced.
    std::function<void()> undoLoadSelection;
};

// The tree's context menu. Each item also has a shortcut: one that acts on the current
// node works while the tree has the focus, one for the whole project wherever the focus
// is in the window. A right click makes the node under the mouse current.
// Shift+F10 and the Menu key open it at the current node.
class TreeMenu : public QObject {
    Q_OBJECT

public:
    TreeMenu(ComponentTreeView& view, TreeMenuHandlers handlers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* Add(const QString& text, const QKeySequence& shortcut, std::function<void()> act,
                 Qt::ShortcutContext context = Qt::WidgetWithChildrenShortcut);
    QAction* AddForProject(const QString& text, const QKeySequence& shortcut, std::function<void()> act);
    QAction* Separator();
    // position in the viewport's coordinates.
    void ShowAtMouse(const QPoint& position);
    void ShowAtCurrent();
    void Show(const QPoint& position);

    ComponentTreeView& view_;
    TreeMenuHandlers handlers_;
    QList<QAction*> nodeActions_;
    QList<QAction*> projectActions_;
};

} // namespace tarnwick
