#pragma once

#include "copy/copy_outcomes.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QPushButton;

namespace tarnwick {

class CopyOutcomeList;
class Dialogs;

// A copy's files that need a look, listed with their outcomes: before a copy, what it
// would do, with the counts and a Copy button; after one, the files it did not copy.
class CopyOutcomeDialog : public QDialog {
    Q_OBJECT

public:
    // The preview of a copy below chosenFolder. Copy accepts the dialog, Close rejects it.
    CopyOutcomeDialog(const std::string& chosenFolder, DryRunSummary preview, QWidget* parent);
    // The files a copy did not copy, under its summary line.
    CopyOutcomeDialog(const QString& summary, std::vector<PlannedCopy> notCopied, QWidget* parent);

    // Copy, in a preview; null after a copy.
    QPushButton* CopyButton() const { return copy_; }
    // In a preview that found targets newer than their sources: whether the user chose to
    // keep them. False otherwise.
    bool KeepNewerTargets() const;
    // In a preview that found files an earlier copy wrote that are no longer checked: whether the user chose to remove
    // them. False otherwise.
    bool RemoveLeftBehind() const;
    const CopyOutcomeList& List() const { return *list_; }

private:
    void AddList(const QString& heading, std::vector<PlannedCopy> files);
    void AddButtons(bool withCopy);

    CopyOutcomeList* list_ = nullptr;
    QPushButton* copy_ = nullptr;
    QCheckBox* keepNewer_ = nullptr;
    QCheckBox* removeLeftBehind_ = nullptr;
};

// What the user chose in a preview.
struct PreviewChoice {
    bool copy = false;             // Copy, not Close
    bool keepNewerTargets = false; // leave targets newer than their sources as they are
    bool removeLeftBehind = false; // move to the trash what an earlier copy wrote that is no longer checked
};

// Shows the preview of a copy below chosenFolder modally.
PreviewChoice ShowCopyPreview(Dialogs& dialogs, QWidget& parent, const std::string& chosenFolder,
                              DryRunSummary preview);

// Shows the files a copy did not copy modally, under its summary line.
void ShowFilesNotCopied(Dialogs& dialogs, QWidget& parent, const QString& summary,
                        std::vector<PlannedCopy> notCopied);

} // namespace tarnwick
