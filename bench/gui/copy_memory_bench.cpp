// The window's memory over one copy: opens PROJECT in the real window on the offscreen
// platform, waits for the look for missing files, checks every node, and copies into
// DEST with "Copy To ...". Prints the resident memory once the project is open and
// looked at, the peak during the copy, the log lines the copy added, and whether the peak
// stayed within 1.5 times the memory after the open plus 100 bytes a log line.
// bench/gui/copy_memory.sh runs it on a generated project nearly all of whose sources
// are missing.
// Usage: copy_memory_bench PROJECT DEST
#include "app/missing_marks.h"
#include "app/testing/answering_dialogs.h"
#include "app/unit1.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A line of /proc/self/status, in bytes; 0 where the system does not say.
double StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    double kilobytes = 0;
    while (status >> name) {
        if (name == field + ":" && status >> kilobytes)
            return kilobytes * 1024;
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// From here on, the peak counts anew.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: copy_memory_bench PROJECT DEST\n");
        return 2;
    }
    tarnwick::testing::AnsweringDialogs dialogs;
    dialogs.projectFiles.push_back(args[1]);
    tarnwick::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    form.Button1Click();
    while (!form.Marks().Done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    form.TreeView1Click(form.Model().index(0, 0)); // the project node checks everything
    QApplication::processEvents();
    if (!dialogs.errors.isEmpty())
        qFatal("error: %s", qPrintable(dialogs.errors.join('\n')));

    const double afterOpen = StatusBytes("VmRSS");
    const qsizetype linesBefore = form.LogText().count('\n') + 1;
    ResetPeak();
    dialogs.folders.push_back(args[2]);
    form.Button2Click();
    QApplication::processEvents();
    const double peak = StatusBytes("VmHWM");
    const qsizetype lines = form.LogText().count('\n') + 1 - linesBefore;
    const double bound = 1.5 * afterOpen + 100.0 * static_cast<double>(lines);
    std::printf("memory after the open\t%.1f MB\n", afterOpen / 1e6);
    std::printf("peak during the copy\t%.1f MB\n", peak / 1e6);
    std::printf("log lines the copy added\t%lld\n", static_cast<long long>(lines));
    std::printf("bound: 1.5 x after the open + 100 B a line\t%.1f MB\n", bound / 1e6);
    std::printf("summary\t%s\n", qPrintable(form.LogText().section('\n', -1)));
    std::printf("peak within the bound\t%s\n", peak <= bound ? "yes" : "NO");
    return peak <= bound ? 0 : 1;
}
