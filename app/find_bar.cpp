#include "app/find_bar.h"

#include "app/component_model.h"
#include "app/palette_colours.h"
#include "tree/node_find.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeView>

#include <vector>

namespace tarnwick {

FindBar::FindBar(QWidget& window, QTreeView& view, const ComponentTreeModel& model,
                 std::function<const ComponentTree&()> tree)
    : QLineEdit(&view), view_(view), model_(model), tree_(std::move(tree))
{
    setObjectName(QStringLiteral("FindBar"));
    setPlaceholderText(QStringLiteral("Find"));
    setClearButtonEnabled(true);
    hide();
    auto* find = new QShortcut(QKeySequence::Find, &window);
    connect(find, &QShortcut::activated, this, &FindBar::Open);
    auto* next = new QShortcut(QKeySequence::FindNext, &window);
    connect(next, &QShortcut::activated, this, [this] { FindNext(true); });
    auto* previous = new QShortcut(QKeySequence::FindPrevious, &window);
    connect(previous, &QShortcut::activated, this, [this] { FindNext(false); });
    connect(this, &QLineEdit::textEdited, this, [this] { ShowNoMatch(false); });
}

void FindBar::ShowNoMatch(bool noMatch)
{
    // Only Base is set, so that every other colour goes on following the tree's palette;
    // an empty palette gives Base back to it too.
    QPalette colours;
    if (noMatch)
        colours.setColor(QPalette::Base, NoMatchBackground(view_.palette()));
    setPalette(colours);
}

void FindBar::Open()
{
    PlaceOverTree();
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void FindBar::PlaceOverTree(bool atTop)
{
    const QRect area = view_.viewport()->geometry();
    const int height = sizeHint().height();
    setGeometry(area.left() + 2, atTop ? area.top() + 1 : area.bottom() - height - 1, std::min(area.width() - 4, 260),
                height);
}

bool FindBar::Covers(const QModelIndex& index) const
{
    const QRect row = view_.visualRect(index).translated(view_.viewport()->pos());
    return isVisible() && row.bottom() >= geometry().top() && row.top() <= geometry().bottom();
}

void FindBar::ShowClearOfField(const QModelIndex& index)
{
    view_.scrollTo(index);
    PlaceOverTree();
    // The view has brought the row into sight, maybe at the bottom, under the field; a
    // row or two more clears it. The tree's last rows cannot scroll any higher, and for
    // them the field moves to the top instead.
    QScrollBar& bar = *view_.verticalScrollBar();
    while (Covers(index) && bar.value() < bar.maximum())
        bar.setValue(bar.value() + bar.singleStep());
    if (Covers(index))
        PlaceOverTree(true);
}

void FindBar::FindNext(bool forward)
{
    const ComponentTree& tree = tree_();
    const QByteArray needle = text().toUtf8();
    const NodeId found =
        FindNode(tree, model_.Node(view_.currentIndex()), std::string_view(needle.data(), needle.size()), forward);
    ShowNoMatch(found == kNoNode && !needle.isEmpty());
    if (found == kNoNode)
        return;
    // Its branch is opened from the top down, so the view lays it out once per level.
    std::vector<NodeId> ancestors;
    for (NodeId up = tree.Parent(found); up != kNoNode; up = tree.Parent(up))
        ancestors.push_back(up);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        view_.expand(model_.IndexOf(*it));
    const QModelIndex index = model_.IndexOf(found);
    view_.setCurrentIndex(index);
    ShowClearOfField(index);
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FindNext(!(event->modifiers() & Qt::ShiftModifier));
        return;
    case Qt::Key_Escape:
        hide();
        view_.setFocus(Qt::OtherFocusReason);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

} // namespace tarnwick
