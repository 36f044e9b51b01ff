#pragma once

#include "app/first_paint.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tarnwick {

// Lets a file dropped on window be opened: a drag that carries one local file is
// accepted, and its drop hands the file's path to open.
class ProjectDrop : public QObject {
public:
    ProjectDrop(QWidget& window, std::function<void(const QString& path)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> open_;
};

// What main does with its arguments: a first argument is a project to open at start,
// as the desktop passes one for "Open with"; without one nothing is opened.
template <class Window>
void OpenFromArguments(Window& window, const QStringList& arguments)
{
    if (arguments.size() > 1)
        window.OpenProjectFile(arguments.at(1));
}

// The same at start, with the window just shown: the project is read once the window has
// been painted, so that the user sees the window while a big project is read, and an
// error box stands over the window, not where the window was before it was placed.
template <class Window>
void OpenFromArgumentsOncePainted(Window& window, const QStringList& arguments)
{
    AfterFirstPaint(window, [&window, arguments] { OpenFromArguments(window, arguments); });
}

} // namespace tarnwick
