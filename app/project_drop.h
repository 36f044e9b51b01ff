#pragma once

#include <QObject>
#include <QString>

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

} // namespace tarnwick
