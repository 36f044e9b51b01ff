// Copies every file of a project from the real window, on the offscreen platform, into a
// folder, and prints how long the copy took from the press of "Copy To ..." until the
// window had its summary line; bench/gui/window_vs_cli.sh sets it against tarnwick-cli.
// Usage: copy_bench PROJECT DEST
#include "app/testing/answering_dialogs.h"
#include "app/unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: copy_bench PROJECT DEST\n");
        return 2;
    }
    tarnwick::testing::AnsweringDialogs dialogs;
    dialogs.projectFiles.push_back(args[1]);
    dialogs.folders.push_back(args[2]);
    tarnwick::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    form.Button1Click();
    form.TreeView1Click(form.Model().index(0, 0)); // the project node checks everything

    QElapsedTimer timer;
    timer.start();
    form.Button2Click();
    QApplication::processEvents();
    const qint64 elapsed = timer.nsecsElapsed();
    if (!dialogs.errors.isEmpty())
        qFatal("error: %s", qPrintable(dialogs.errors.join('\n')));
    const QString last = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().section('\n', -1);
    std::printf("%.3f\t%s\n", static_cast<double>(elapsed) / 1e9, qPrintable(last));
    return 0;
}
