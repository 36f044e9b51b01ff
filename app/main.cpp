#include "app/about.h"
#include "app/dialogs.h"
#include "app/project_drop.h"
#include "app/unit1.h"
#include "tarnwick_version.h"

#include <QApplication>

#include <csignal>

int main(int argc, char* argv[])
{
#ifdef SIGXFSZ
    // A copy that passes the file-size limit then fails like a full disk, instead of the
    // program being killed with the window open.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication application(argc, argv);
    // The name the desktop lists the program under and the title of its error boxes.
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    // Ties the windows to the installed desktop entry (packaging/), for the icon and the
    // name a Wayland desktop shows in its task list.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARNWICK_APP_ID));

    tarnwick::Dialogs dialogs;
    // The main window first: the About box asks it for the version number as it is made.
    // Leaving main destroys them the other way round, the About box first.
    tarnwick::TForm1 Form1(dialogs);
    tarnwick::TAboutBox AboutBox(Form1, dialogs);
    Form1.SetAboutBox(&AboutBox);

    Form1.show();
    // A project the desktop hands over ("Open with", a double click).
    tarnwick::OpenFromArgumentsOncePainted(Form1, QCoreApplication::arguments());
    QApplication::exec();
    return 0;
}
