#pragma once

#include "app/log_lines.h"

#include <QAbstractListModel>

#include <functional>
#include <map>
#include <string_view>

namespace tarnwick {

// The log's lines as rows of a list, one row a line, read from the compact store only as
// the view draws or asks for them. A line may be a link, which opens what it stands for.
class LogModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Whether the row is a link (bool).
    static constexpr int kLinkRole = Qt::UserRole + 1;

    struct Link {
        QString menuText; // what the right-click menu calls it
        std::function<void()> open;
    };

    using QAbstractListModel::QAbstractListModel;

    void Append(const LogLines& lines);
    void Append(std::string_view line);
    // Appends line as a link; a line break in it makes it several lines, the first the link.
    void AppendLink(std::string_view line, Link link);

    const LogLines& Lines() const { return lines_; }
    // The link at line; nullptr when it is none.
    const Link* LinkAt(size_t line) const;
    // The last link, with its line in *line; nullptr when there is none.
    const Link* LastLink(size_t* line) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // How many rows the lines make: a model's rows are counted in int.
    int Rows(size_t lines) const;

    LogLines lines_;
    std::map<size_t, Link> links_; // by line
};

} // namespace tarnwick
