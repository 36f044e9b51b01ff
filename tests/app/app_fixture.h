#pragma once

#include "app/dialogs.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <deque>

namespace tarnwick::testing {

// Answers the windows' questions from queues the test fills, and records what was shown.
// A question with no answer queued counts as a cancel and is recorded as unexpected.
class AnsweringDialogs : public Dialogs {
public:
    std::deque<std::optional<QString>> projectFiles;
    std::deque<std::optional<QString>> folders;

    QStringList errors;
    QList<QDialog*> shownModally;
    QList<QUrl> openedUrls;
    int unexpectedQuestions = 0;

    std::optional<QString> ChooseProjectFile(QWidget* parent) override;
    std::optional<QString> ChooseFolder(QWidget* parent) override;
    void ShowError(QWidget* parent, const QString& message) override;
    void ShowModal(QDialog& dialog) override;
    void OpenUrl(const QUrl& url) override;
};

// Every item of model in pre-order as "depth text", depth 0 for the top level.
QStringList Outline(const QAbstractItemModel& model);

// Writes bytes to path, making its folder; fails the test when it cannot.
void WriteFile(const QString& path, const QByteArray& bytes);

// A small project in folder, with the source files behind its nodes; returns the path of
// its project file. Its tree:
//   Demo.veb
//     Widget.Core            (Core/Widget.cif)
//       widget.c, widget.h   (Core/Widget/...)
//       Widget.Timer         (Core/Timer.cif)
//         timer.c            (Core/Timer/timer.c)
//       Widget.Timer
//         timer.c
QString WriteDemoProject(const QString& folder);

// A second project with one component, Other.Core with the file other.c.
QString WriteOtherProject(const QString& folder);

} // namespace tarnwick::testing
