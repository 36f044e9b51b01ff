#include "app/log_model.h"

#include "app/core_text.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <utility>

namespace tarnwick {

namespace {

// A row shows this much of a line at most, and a tooltip less: a name may be a megabyte
// long, and a line is made into text and laid out for every repaint of its row.
constexpr size_t kShownBytes = 16 * 1024;
constexpr qsizetype kTipCharacters = 2000;

} // namespace

int LogModel::Rows(size_t lines) const { return static_cast<int>(std::min<size_t>(lines, INT_MAX)); }

int LogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows(lines_.Size()); }

void LogModel::Append(const LogLines& lines)
{
    const int before = Rows(lines_.Size());
    const int after = Rows(lines_.Size() + lines.Size());
    if (after > before)
        beginInsertRows(QModelIndex(), before, after - 1);
    lines_.Append(lines);
    if (after > before)
        endInsertRows();
}

void LogModel::Append(std::string_view line)
{
    // Every line break in it starts another line, as the store splits it.
    const size_t added = static_cast<size_t>(std::count(line.begin(), line.end(), '\n')) + 1;
    const int before = Rows(lines_.Size());
    const int after = Rows(lines_.Size() + added);
    if (after > before)
        beginInsertRows(QModelIndex(), before, after - 1);
    lines_.Append(line);
    if (after > before)
        endInsertRows();
}

void LogModel::AppendLink(std::string_view line, Link link)
{
    links_[lines_.Size()] = std::move(link);
    Append(line);
}

const LogModel::Link* LogModel::LinkAt(size_t line) const
{
    const auto found = links_.find(line);
    return found == links_.end() ? nullptr : &found->second;
}

const LogModel::Link* LogModel::LastLink(size_t* line) const
{
    if (links_.empty())
        return nullptr;
    const auto last = std::prev(links_.end());
    *line = last->first;
    return &last->second;
}

QVariant LogModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto line = static_cast<size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return FromCore(std::string_view(lines_.Line(line)).substr(0, kShownBytes));
    case Qt::ToolTipRole: {
        QString text = FromCore(std::string_view(lines_.Line(line)).substr(0, kTipCharacters * 4));
        if (text.size() > kTipCharacters)
            text = text.left(kTipCharacters) + QStringLiteral("…");
        return text;
    }
    case kLinkRole:
        return links_.count(line) > 0;
    default:
        return {};
    }
}

} // namespace tarnwick
