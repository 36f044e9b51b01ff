#include "app/tree_menu.h"

#include "app/component_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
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
    AddForProject(QStringLiteral("Go to next missing file"), QKeySequence(Qt::Key_F8),
                  [this] { handlers_.goToMissing(true); });
    AddForProject(QStringLiteral("Go to previous missing file"), QKeySequence(Qt::SHIFT | Qt::Key_F8),
                  [this] { handlers_.goToMissing(false); });
    view_.addAction(Separator());
    AddForProject(QStringLiteral("Save selection…"), QKeySequence(Qt::CTRL | Qt::Key_S),
                  [this] { handlers_.saveSelection(); });
    AddForProject(QStringLiteral("Load selection…"), QKeySequence(Qt::CTRL | Qt::Key_L),
                  [this] { handlers_.loadSelection(); });
    AddForProject(QStringLiteral("Undo load selection"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                  [this] { handlers_.undoLoadSelection(); });
    view_.addAction(Separator());
    AddForProject(QStringLiteral("Preview copy…"), QKeySequence(Qt::CTRL | Qt::Key_P),
                  [this] { handlers_.previewCopy(); });
    AddForProject(QStringLiteral("Copy to archive…"), QKeySequence(Qt::CTRL | Qt::Key_E),
                  [this] { handlers_.copyToArchive(); });

    view_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view_, &QWidget::customContextMenuRequested, this, &TreeMenu::ShowAtMouse);
    view_.installEventFilter(this);
}

bool TreeMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Keys the find field over the tree passes on are not for the tree's menu.
    if (!view_.hasFocus())
        return false;
    // Qt turns neither key into a context menu event on every platform; where it does
    // (the Menu key on X11), the menu is already open when that event comes.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        if (shiftF10 || menuKey) {
            ShowAtCurrent();
            return true;
        }
    }
    // The platform's own, from the keyboard, would place it wherever its text cursor is.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        ShowAtCurrent();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QAction* TreeMenu::Separator()
{
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    return separator;
}

QAction* TreeMenu::AddForProject(const QString& text, const QKeySequence& shortcut, std::function<void()> act)
{
    QAction* action = Add(text, shortcut, std::move(act), Qt::WindowShortcut);
    projectActions_ << action;
    return action;
}

QAction* TreeMenu::Add(const QString& text, const QKeySequence& shortcut, std::function<void()> act,
                       Qt::ShortcutContext context)
{
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    // A node's actions only while the tree has the focus: elsewhere in the window their
    // keys keep their usual meaning (Ctrl+Left in the log's find field moves by a word).
    action->setShortcutContext(context);
    connect(action, &QAction::triggered, this, std::move(act));
    view_.addAction(action);
    return action;
}

void TreeMenu::ShowAtMouse(const QPoint& position)
{
    const QModelIndex under = view_.indexAt(position);
    if (under.isValid())
        view_.setCurrentIndex(under);
    Show(position);
}

void TreeMenu::ShowAtCurrent()
{
    // Below the current node's text when it is in sight, else at the top of the view.
    view_.scrollTo(view_.currentIndex());
    const QRect row = view_.visualRect(view_.currentIndex());
    Show(row.isValid() && view_.viewport()->rect().intersects(row) ? row.bottomLeft() : QPoint(0, 0));
}

void TreeMenu::Show(const QPoint& position)
{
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
