#include "app/tree_menu.h"

#include "app/component_view.h"

#include <QAction>
#include <QMenu>

namespace tarnwick {

TreeMenu::TreeMenu(ComponentTreeView& view, TreeMenuHandlers handlers)
    : QObject(&view), view_(view), handlers_(std::move(handlers))
{
    nodeActions_ << Add(QStringLiteral("Check this branch"), QKeySequence(Qt::CTRL | Qt::Key_K),
                        [this] { handlers_.setBranch(view_.currentIndex(), true); });
    nodeActions_ << Add(QStringLiteral("Uncheck this branch"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
                        [this] { handlers_.setBranch(view_.currentIndex(), false); });
    view_.addAction(Separator());
    nodeActions_ << Add(QStringLiteral("Expand all below"), QKeySequence(Qt::CTRL | Qt::Key_Right),
                        [this] { view_.ExpandAllBelow(view_.currentIndex()); });
    nodeActions_ << Add(QStringLiteral("Collapse all below"), QKeySequence(Qt::CTRL | Qt::Key_Left),
                        [this] { view_.CollapseAllBelow(view_.currentIndex()); });
    view_.addAction(Separator());
    projectActions_ << Add(QStringLiteral("Save selection…"), QKeySequence(Qt::CTRL | Qt::Key_S),
                           [this] { handlers_.saveSelection(); });
    projectActions_ << Add(QStringLiteral("Load selection…"), QKeySequence(Qt::CTRL | Qt::Key_L),
                           [this] { handlers_.loadSelection(); });

    view_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view_, &QWidget::customContextMenuRequested, this, &TreeMenu::ShowAt);
}

QAction* TreeMenu::Separator()
{
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    return separator;
}

QAction* TreeMenu::Add(const QString& text, const QKeySequence& shortcut, std::function<void()> act)
{
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    // Only while the tree has the focus: elsewhere in the window these keys keep their
    // usual meaning.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, std::move(act));
    view_.addAction(action);
    return action;
}

void TreeMenu::ShowAt(const QPoint& position)
{
    const QModelIndex under = view_.indexAt(position);
    if (under.isValid())
        view_.setCurrentIndex(under);
    const bool onNode = view_.currentIndex().isValid();
    const bool anyNode = view_.model() != nullptr && view_.model()->rowCount() > 0;
    for (QAction* action : nodeActions_)
        action->setEnabled(onNode);
    for (QAction* action : projectActions_)
        action->setEnabled(anyNode);
    QMenu::exec(view_.actions(), view_.viewport()->mapToGlobal(position), nullptr, &view_);
    // The shortcuts check for themselves.
    for (QAction* action : view_.actions())
        action->setEnabled(true);
}

} // namespace tarnwick
