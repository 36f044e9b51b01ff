/*
 * Plays the user's part from queues: each question takes the front answer of its own queue, so
 * answers must be queued in the order the questions come. Messages, dialogs and addresses are only
 * recorded.
 */
#include "app/testing/answering_dialogs.h"

namespace tarnwick::testing {

namespace {

// A queued nullopt is a planned cancel and leaves the count alone; an empty queue returns nullopt
// too, but adds one to unexpected.
std::optional<QString> Next(std::deque<std::optional<QString>>& answers, int& unexpected)
{
    std::optional<QString> answer;
    if (answers.empty()) {
        ++unexpected;
    } else {
        answer.swap(answers.front());
        answers.pop_front();
    }
    return answer;
}

} // namespace

std::optional<QString> AnsweringDialogs::ChooseProjectFile(QWidget*) { return Next(projectFiles, unexpectedQuestions); }

std::optional<QString> AnsweringDialogs::ChooseFolder(QWidget*) { return Next(folders, unexpectedQuestions); }

std::optional<QString> AnsweringDialogs::ChooseSelectionFile(QWidget*, bool)
{
    return Next(selectionFiles, unexpectedQuestions);
}

bool AnsweringDialogs::Confirm(QWidget*, const QString& question)
{
    // Recorded before the queue is looked at, so a question without an answer is listed too.
    questions.append(question);
    if (confirmations.empty()) {
        ++unexpectedQuestions;
        return false;
    }
    const bool answer = confirmations.front();
    confirmations.pop_front();
    return answer;
}

std::optional<QString> AnsweringDialogs::ChooseLogFile(QWidget*) { return Next(logFiles, unexpectedQuestions); }

std::optional<QString> AnsweringDialogs::ChooseArchiveFile(QWidget*)
{
    return Next(archiveFiles, unexpectedQuestions);
}

void AnsweringDialogs::ShowError(QWidget*, const QString& message) { errors.append(message); }

void AnsweringDialogs::ShowWarning(QWidget*, const QString& message) { warnings.append(message); }

void AnsweringDialogs::ShowModal(QDialog& dialog)
{
    // Listed before answerModal runs, so the callback already finds its dialog as the last entry.
    shownModally.append(&dialog);
    if (answerModal)
        answerModal(dialog);
}

void AnsweringDialogs::OpenUrl(const QUrl& url) { openedUrls.append(url); }

} // namespace tarnwick::testing
