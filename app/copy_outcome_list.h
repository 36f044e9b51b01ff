#pragma once

#include "copy/copy_outcomes.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeView;

namespace tarnwick {

class OutcomeTableModel;

// Files and what a copy would do, or did, with each: a row per file with its outcome,
// source, target and reason. The user narrows the rows to one outcome and to a text, and
// copies the rows shown (or those selected, with Ctrl+C) as text.
class CopyOutcomeList : public QWidget {
    Q_OBJECT

public:
    explicit CopyOutcomeList(std::vector<PlannedCopy> files, QWidget* parent = nullptr);

    const std::vector<PlannedCopy>& Files() const { return files_; }
    // The rows shown, as positions in Files().
    const std::vector<size_t>& ShownRows() const;
    // The rows shown as text, as "Copy list" puts them on the clipboard.
    QString ShownText() const;

private:
    void FitColumns();
    void Refilter();
    void CopyShown() const;
    void CopySelected() const;

    std::vector<PlannedCopy> files_;
    OutcomeTableModel* model_;
    QComboBox* outcome_;
    QLineEdit* text_;
    QTreeView* view_;
    QLabel* shown_;
};

} // namespace tarnwick
