#pragma once

#include "app/dialogs.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>

namespace tarnwick::testing {

// Answers the windows' questions from queues filled beforehand, and records what was
// shown, so that tests, benchmarks and the screenshot drive the windows without a user.
// A question with no answer queued counts as a cancel and is recorded as unexpected.
class AnsweringDialogs : public Dialogs {
public:
    std::deque<std::optional<QString>> projectFiles;
    std::deque<std::optional<QString>> folders;
    std::deque<std::optional<QString>> selectionFiles;
    std::deque<std::optional<QString>> logFiles;
    std::deque<std::optional<QString>> archiveFiles;
    std::deque<bool> confirmations; // the answers to Confirm

    QStringList questions; // what Confirm asked

    QStringList errors;
    QStringList warnings;
    QList<QDialog*> shownModally;
    // Called with each dialog shown modally, which lives only until it returns: it may
    // press a button there, as a user would.
    std::function<void(QDialog&)> answerModal;
    QList<QUrl> openedUrls;
    int unexpectedQuestions = 0;

    std::optional<QString> ChooseProjectFile(QWidget* parent) override;
    std::optional<QString> ChooseFolder(QWidget* parent) override;
    std::optional<QString> ChooseSelectionFile(QWidget* parent, bool forSaving) override;
    std::optional<QString> ChooseLogFile(QWidget* parent) override;
    std::optional<QString> ChooseArchiveFile(QWidget* parent) override;
    void ShowError(QWidget* parent, const QString& message) override;
    void ShowWarning(QWidget* parent, const QString& message) override;
    bool Confirm(QWidget* parent, const QString& question) override;
    void ShowModal(QDialog& dialog) override;
    void OpenUrl(const QUrl& url) override;
};

} // namespace tarnwick::testing
