/*
 * Shows a list of planned copies as a four-column table that can be narrowed by outcome and by
 * text, and puts rows of it on the clipboard. The widget owns the files, and its table model
 * refers to that same vector and keeps only the positions of the rows let through. A change in
 * either filter control runs Refilter, which computes those positions anew, hands them to the
 * model and updates the count below the table. Both ways of copying turn view rows back into
 * positions in the full vector before making text.
 */
#include "app/copy_outcome_list.h"

#include "app/core_text.h"
#include "copy/copy_outcomes.h"
#include "copy/copy_plan.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>

namespace tarnwick {

// The rows of a list of files that a filter lets through; it holds no text of its own.
class OutcomeTableModel : public QAbstractTableModel {
public:
    // kColumns comes last so that it equals the number of columns; columnCount and the size of the
    // title array rest on it. A new column goes before it and needs a title and a case in data.
    enum Column { kOutcome, kSource, kTarget, kReason, kColumns };

    explicit OutcomeTableModel(const std::vector<PlannedCopy>& files, QObject* parent)
        : QAbstractTableModel(parent), files_(files)
    {
    }

    // Each entry is a position in files_, which data uses unchecked, so it must be below
    // files_.size().
    void SetRows(std::vector<size_t> rows)
    {
        // A reset makes attached views drop their selection and current row, which would otherwise
        // point at different files under the new filter.
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<size_t>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent) const override
    {
        // A table has no children, so a valid parent has no rows. Qt counts rows in int, hence the
        // cap before the cast.
        return parent.isValid() ? 0 : static_cast<int>(std::min<size_t>(rows_.size(), INT_MAX));
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The tip repeats the cell's full text, which the view may have shortened in the middle.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) ||
            (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        // Two lookups: the view's row picks an entry of rows_, and that entry picks the file. With
        // rows_ = {4, 9}, row 1 shows files_[9].
        const PlannedCopy& file = files_[rows_[static_cast<size_t>(index.row())]];
        switch (index.column()) {
        case kOutcome:
            return QString::fromLatin1(ActionName(file.action));
        case kSource:
            return FromCore(file.source);
        case kTarget:
            return FromCore(file.target);
        case kReason:
            return FromCore(ShownReason(file));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const kTitles[kColumns] = {"Outcome", "Source", "Target", "Reason"};
        return section >= 0 && section < kColumns ? QString::fromLatin1(kTitles[section]) : QVariant();
    }

private:
    // A reference to the vector the list widget owns, so a long list is not held twice.
    const std::vector<PlannedCopy>& files_;
    std::vector<size_t> rows_;
};

CopyOutcomeList::CopyOutcomeList(std::vector<PlannedCopy> files, QWidget* parent)
    : QWidget(parent), files_(std::move(files)), model_(new OutcomeTableModel(files_, this)),
      outcome_(new QComboBox(this)), text_(new QLineEdit(this)), view_(new QTreeView(this)), shown_(new QLabel(this))
{
    // Only the outcomes the list holds are offered, each with its number of rows: a file
    // reached through two nodes has a row for each.
    std::array<size_t, kPlannedActions> rows{};
    for (const PlannedCopy& file : files_)
        ++rows[static_cast<size_t>(file.action)];
    outcome_->setObjectName(QStringLiteral("outcomeFilter"));
    outcome_->addItem(QStringLiteral("Every outcome"), -1);
    // The enum value goes along as item data because outcomes without rows are skipped, so an
    // item's place in the box does not tell its outcome.
    for (size_t action = 0; action < kPlannedActions; ++action)
        if (rows[action] > 0)
            outcome_->addItem(QStringLiteral("%1 (%2)")
                                  .arg(QString::fromLatin1(ActionName(static_cast<PlannedAction>(action))))
                                  .arg(rows[action]),
                              static_cast<int>(action));
    text_->setObjectName(QStringLiteral("textFilter"));
    text_->setPlaceholderText(QStringLiteral("Filter by text"));
    text_->setClearButtonEnabled(true);
    auto* copy = new QPushButton(QStringLiteral("Copy list"), this);
    copy->setObjectName(QStringLiteral("copyList"));
    // Push buttons in a dialog are auto-default otherwise, and Enter in the text filter could then
    // press this one.
    copy->setAutoDefault(false);
    copy->setToolTip(QStringLiteral("Puts the files shown on the clipboard as text, a line each"));

    view_->setObjectName(QStringLiteral("files"));
    view_->setModel(model_);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true); // a list of 80,000 files scrolls without measuring each
    view_->setAlternatingRowColors(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setTextElideMode(Qt::ElideMiddle);
    view_->header()->setStretchLastSection(true);
    // Comes after setModel, since the header has no columns to size until it has a model.
    FitColumns();
    auto* copySelected = new QAction(this);
    copySelected->setShortcut(QKeySequence::Copy);
    // The shortcut acts only while the table has focus, so Ctrl+C in the text filter still copies
    // from that field.
    copySelected->setShortcutContext(Qt::WidgetShortcut);
    view_->addAction(copySelected);
    connect(copySelected, &QAction::triggered, this, &CopyOutcomeList::CopySelected);

    auto* filters = new QHBoxLayout;
    filters->addWidget(outcome_);
    filters->addWidget(text_, 1);
    filters->addWidget(copy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addWidget(view_, 1);
    layout->addWidget(shown_);

    // Giving this widget focus, as the dialog does once its buttons are made, lands in the table,
    // where arrows and Ctrl+C work.
    setFocusProxy(view_);

    connect(outcome_, &QComboBox::currentIndexChanged, this, &CopyOutcomeList::Refilter);
    connect(text_, &QLineEdit::textChanged, this, &CopyOutcomeList::Refilter);
    connect(copy, &QPushButton::clicked, this, &CopyOutcomeList::CopyShown);
    // The connections are made after the outcome box is filled, so nothing has filtered yet; this
    // call gives the model its first rows and the label its text.
    Refilter();
}

void CopyOutcomeList::FitColumns()
{
    // As wide as the widest of the first files needs, within bounds: a path shortened in
    // the middle when it must be, rather than a list of 80,000 measured.
    constexpr size_t kMeasured = 500;
    const QFontMetrics metrics = view_->fontMetrics();
    const int character = metrics.averageCharWidth();
    const int padding = character * 3;
    // The floor of 20 average characters keeps a column usable when paths are short or the list is
    // empty. With 8-pixel characters a column gets at least 160 + 24 = 184 pixels, and a 900-pixel
    // path gets the cap of 480.
    int widest[2] = {character * 20, character * 20};
    for (size_t row = 0; row < std::min(files_.size(), kMeasured); ++row) {
        widest[0] = std::max(widest[0], metrics.horizontalAdvance(FromCore(files_[row].source)));
        widest[1] = std::max(widest[1], metrics.horizontalAdvance(FromCore(files_[row].target)));
    }
    view_->setColumnWidth(OutcomeTableModel::kOutcome, metrics.horizontalAdvance(QStringLiteral("overwrite")) + padding);
    view_->setColumnWidth(OutcomeTableModel::kSource, std::min(widest[0] + padding, character * 60));
    view_->setColumnWidth(OutcomeTableModel::kTarget, std::min(widest[1] + padding, character * 60));
}

const std::vector<size_t>& CopyOutcomeList::ShownRows() const { return model_->Rows(); }

QString CopyOutcomeList::ShownText() const { return FromCore(OutcomesText(files_, model_->Rows())); }

void CopyOutcomeList::Refilter()
{
    OutcomeFilter filter;
    // The "Every outcome" item carries -1, which leaves filter.action as it was constructed.
    if (const int action = outcome_->currentData().toInt(); action >= 0)
        filter.action = static_cast<PlannedAction>(action);
    filter.text = text_->text().toStdString();
    model_->SetRows(FilterOutcomes(files_, filter));
    shown_->setText(model_->Rows().size() == files_.size()
                        ? QStringLiteral("%1 files").arg(files_.size())
                        : QStringLiteral("%1 of %2 files shown").arg(model_->Rows().size()).arg(files_.size()));
}

void CopyOutcomeList::CopyShown() const { QGuiApplication::clipboard()->setText(ShownText()); }

void CopyOutcomeList::CopySelected() const
{
    std::vector<size_t> rows;
    // The selection speaks in view rows, so each is translated through the model's current rows
    // into a position in files_.
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        rows.push_back(model_->Rows()[static_cast<size_t>(index.row())]);
    // The selection's order depends on how the rows were picked; sorting positions puts the text
    // in the order of files_. Picking positions 7 and then 2 copies 2 first.
    std::sort(rows.begin(), rows.end());
    // With nothing selected, the clipboard keeps what it held.
    if (!rows.empty())
        QGuiApplication::clipboard()->setText(FromCore(OutcomesText(files_, rows)));
}

} // namespace tarnwick
