#include "app/component_model.h"

#include "app/core_text.h"
#include "app/palette_colours.h"
#include "copy/copy_plan.h"
#include "copy/missing_sources.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick {

ComponentTreeModel::ComponentTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void ComponentTreeModel::BeginTreeChange() { beginResetModel(); }

void ComponentTreeModel::EndTreeChange(const ComponentTree* tree)
{
    tree_ = tree;
    endResetModel();
}

void ComponentTreeModel::SetCheckBoxes(bool on)
{
    if (on == checkBoxes_)
        return;
    // Every item's flags and check data change at once.
    beginResetModel();
    checkBoxes_ = on;
    endResetModel();
}

void ComponentTreeModel::ChecksWritten(const CheckWrites& writes) { ChangedInRuns(writes, {Qt::CheckStateRole}); }

void ComponentTreeModel::MarksWritten(const std::vector<NodeId>& nodes)
{
    if (tree_ == nullptr)
        return;
    ChangedInRuns(nodes, {Qt::ForegroundRole, Qt::ToolTipRole, Qt::DecorationRole});
    // The nodes above them, each once: a batch of a thousand files of one folder shares them.
    std::unordered_set<NodeId> seen;
    std::vector<NodeId> above;
    for (const NodeId node : nodes)
        for (NodeId parent = tree_->Parent(node); parent != kNoNode && seen.insert(parent).second;
             parent = tree_->Parent(parent))
            above.push_back(parent);
    std::sort(above.begin(), above.end());
    ChangedInRuns(above, {Qt::ToolTipRole, Qt::DecorationRole});
}

void ComponentTreeModel::AllMarksWritten()
{
    if (tree_ == nullptr || tree_->ChildCount(kNoNode) == 0)
        return;
    // A view repaints all it shows for a change of more than one row; asking per node
    // would cost a signal for each of half a million.
    const size_t last = tree_->ChildCount(kNoNode) - 1;
    emit dataChanged(IndexOf(tree_->Child(kNoNode, 0)), IndexOf(tree_->Child(kNoNode, last)),
                     {Qt::ForegroundRole, Qt::ToolTipRole, Qt::DecorationRole});
}

void ComponentTreeModel::ChangedInRuns(const std::vector<NodeId>& nodes, const QList<int>& roles)
{
    if (tree_ == nullptr || nodes.empty())
        return;
    struct Span {
        size_t first;
        size_t last;
    };
    // Propagation writes and marks come in tree order, so most nodes extend the span just
    // touched; the map is only consulted when the parent changes.
    std::unordered_map<NodeId, Span> spans;
    std::vector<NodeId> parents;
    NodeId lastParent = kNoNode;
    Span* last = nullptr;
    for (const NodeId node : nodes) {
        const NodeId parent = tree_->Parent(node);
        const size_t row = tree_->Row(node);
        if (last == nullptr || parent != lastParent) {
            auto [found, added] = spans.try_emplace(parent, Span{row, row});
            if (added)
                parents.push_back(parent);
            last = &found->second;
            lastParent = parent;
        }
        last->first = std::min(last->first, row);
        last->last = std::max(last->last, row);
    }
    for (const NodeId parent : parents) {
        const Span& span = spans.at(parent);
        emit dataChanged(createIndex(static_cast<int>(span.first), 0, tree_->Child(parent, span.first)),
                         createIndex(static_cast<int>(span.last), 0, tree_->Child(parent, span.last)), roles);
    }
}

NodeId ComponentTreeModel::Node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<NodeId>(index.internalId()) : kNoNode;
}

QModelIndex ComponentTreeModel::IndexOf(NodeId node) const
{
    if (tree_ == nullptr || node == kNoNode || node >= tree_->Count())
        return {};
    return createIndex(static_cast<int>(tree_->Row(node)), 0, node);
}

QModelIndex ComponentTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    const NodeId child = tree_->Child(Node(parent), static_cast<size_t>(row));
    return createIndex(row, column, child);
}

QModelIndex ComponentTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || tree_ == nullptr)
        return {};
    return IndexOf(tree_->Parent(Node(child)));
}

int ComponentTreeModel::rowCount(const QModelIndex& parent) const
{
    if (tree_ == nullptr || parent.column() > 0)
        return 0;
    return static_cast<int>(tree_->ChildCount(Node(parent)));
}

int ComponentTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ComponentTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || tree_ == nullptr)
        return {};
    const NodeId node = Node(index);
    switch (role) {
    case Qt::DisplayRole: {
        return FromCore(tree_->Text(node));
    }
    case Qt::ToolTipRole: {
        // The whole name, however narrow the view, and the file behind it.
        QString tip = FromCore(tree_->Text(node));
        if (tree_->HasPayload(node))
            tip += QLatin1Char('\n') + FromCore(tree_->Path(node));
        if (marks_ != nullptr && marks_->Marked(node))
            tip += QLatin1Char('\n') + FromCore(marks_->Label(node));
        if (const uint32_t below = marks_ != nullptr ? marks_->MarkedBelow(node) : 0; below > 0)
            tip += QLatin1Char('\n') + (below == 1 ? QStringLiteral("1 file below is missing or cannot be read")
                                                   : QStringLiteral("%1 files below are missing or cannot be read")
                                                         .arg(QLocale().toString(below)));
        // A name that looks like markup is shown as written.
        return Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap) : tip;
    }
    case Qt::DecorationRole:
        if (marks_ != nullptr && (marks_->Marked(node) || marks_->MarkedBelow(node) > 0))
            return WarningMark();
        return {};
    case Qt::ForegroundRole:
        if (marks_ != nullptr && marks_->Marked(node))
            return GreyedText();
        return {};
    case Qt::CheckStateRole:
        if (!checkBoxes_)
            return {};
        // The partial mark is drawn only: the node itself stays unchecked, and a click on
        // it checks it as on any unchecked box.
        if (tree_->IsChecked(node))
            return Qt::Checked;
        return tree_->HasCheckedBelow(node) ? Qt::PartiallyChecked : Qt::Unchecked;
    default:
        return {};
    }
}

QColor ComponentTreeModel::GreyedText() const
{
    const QPalette palette = QGuiApplication::palette();
    if (palette.cacheKey() != greyedFor_) {
        greyedFor_ = palette.cacheKey();
        greyed_ = tarnwick::GreyedText(palette);
    }
    return greyed_;
}

QIcon ComponentTreeModel::WarningMark() const
{
    if (warning_.isNull())
        warning_ = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    return warning_;
}

Qt::ItemFlags ComponentTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checkBoxes_)
        flags |= Qt::ItemIsUserCheckable;
    // A loaded tree never changes shape; saying so spares the view a look below each leaf.
    if (tree_ != nullptr && tree_->ChildCount(Node(index)) == 0)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

} // namespace tarnwick
