// Copies every file of a project from the real window, on the offscreen platform, into a
// folder, COPIES times one after another in the same window (the first into whatever
// DEST holds, the others over what the one before left), and prints one line per copy:
// how long it took from the press of "Copy To ..." until the window had its summary
// line, the log lines it added, how much the process grew meanwhile, the summary, and
// the processor time the process took meanwhile, all its threads together.
// bench/gui/window_vs_cli.sh and bench/gui/linux_window_vs_cli.sh set it against
// tarnwick-cli.
// Usage: copy_bench PROJECT DEST [COPIES]
#include "app/testing/answering_dialogs.h"
#include "app/unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <fstream>

#ifdef __unix__
#include <unistd.h>
#endif

namespace {

// The process's resident memory in bytes, 0 where the system does not say.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
#ifdef __unix__
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
#else
    return 0;
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int copies = args.size() == 4 ? args[3].toInt() : 1;
    if (args.size() < 3 || args.size() > 4 || copies < 1) {
        std::fprintf(stderr, "usage: copy_bench PROJECT DEST [COPIES]\n");
        return 2;
    }
    tarnwick::testing::AnsweringDialogs dialogs;
    dialogs.projectFiles.push_back(args[1]);
    tarnwick::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    form.Button1Click();
    form.TreeView1Click(form.Model().index(0, 0)); // the project node checks everything

    qsizetype lines = form.LogText().count('\n') + 1;
    for (int copy = 0; copy < copies; ++copy) {
#ifdef __unix__
        sync(); // the copy before must not be written out during this one
#endif
        dialogs.folders.push_back(args[2]);
        const double before = ResidentBytes();
        const std::clock_t started = std::clock();
        QElapsedTimer timer;
        timer.start();
        form.Button2Click();
        QApplication::processEvents();
        const qint64 elapsed = timer.nsecsElapsed();
        const double processor = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
        const double grown = ResidentBytes() - before;
        if (!dialogs.errors.isEmpty())
            qFatal("error: %s", qPrintable(dialogs.errors.join('\n')));
        const QString log = form.LogText();
        const qsizetype now = log.count('\n') + 1;
        std::printf("%.3f\t%lld lines\t%.1f MB\t%s\t%.3f s processor\n", static_cast<double>(elapsed) / 1e9,
                    static_cast<long long>(now - lines), grown / 1e6, qPrintable(log.section('\n', -1)), processor);
        std::fflush(stdout);
        lines = now;
    }
    return 0;
}
