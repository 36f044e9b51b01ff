// Opens a project in the real window on the offscreen platform, RUNS times each way, taking
// turns, and prints the medians:
//   with the look   the open as the user has it: the look for missing files starts
//                   once the tree is shown, on a thread of its own
//   without         the same open with the look held before it starts, so that it takes
//                   nothing from the open
// The open's time runs from the press of "Open a VEB File" until the window has painted
// the tree; the marks' time from the same press until the last mark is shown. Also the
// nodes marked, the marks' memory, and the batches the window took them in; and the time
// of a look again, as a copy or a preview starts one, with the marks shown meanwhile.
// bench/gui/missing_marks.sh runs it on a generated project and on a real source tree.
// Usage: marks_bench PROJECT [RUNS]
#include "app/component_model.h"
#include "app/missing_marks.h"
#include "app/testing/answering_dialogs.h"
#include "app/unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Run {
    double openMs = 0;
    double marksMs = 0;
    size_t marked = 0;
    size_t batches = 0;
    size_t memory = 0;
    size_t nodes = 0;
    double againMs = 0; // a look again, as before a copy, from its start to its end
};

Run OpenOnce(const QString& project, bool look)
{
    tarnwick::testing::AnsweringDialogs dialogs;
    dialogs.projectFiles.push_back(project);
    tarnwick::TForm1 form(dialogs);
    std::atomic<bool> released{look};
    form.Marks().SetHookForTests([&released, started = false](const std::atomic<bool>& stop) mutable {
        if (started)
            return;
        started = true;
        while (!released && !stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    QSignalSpy batches(&form.Model(), &QAbstractItemModel::dataChanged);

    Run run;
    QElapsedTimer timer;
    timer.start();
    form.Button1Click();
    QApplication::processEvents(); // the tree painted
    run.openMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!dialogs.errors.isEmpty())
        qFatal("error: %s", qPrintable(dialogs.errors.join('\n')));
    released = true;
    while (!form.Marks().Done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.marksMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    run.nodes = form.Tree().Count();
    for (tarnwick::NodeId node = 0; node < run.nodes; ++node)
        run.marked += form.Marks().Marks().Marked(node);
    run.batches = static_cast<size_t>(batches.count());
    run.memory = form.Marks().Marks().MemoryUsed();
    if (look) {
        timer.restart();
        form.Marks().LookAgain();
        while (!form.Marks().Done())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run.againMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int runs = args.size() == 3 ? args[2].toInt() : 3;
    if (args.size() < 2 || args.size() > 3 || runs < 1) {
        std::fprintf(stderr, "usage: marks_bench PROJECT [RUNS]\n");
        return 2;
    }
    std::vector<double> openWith, openWithout, marks, again;
    Run last;
    for (int i = 0; i < runs; ++i) {
        last = OpenOnce(args[1], true);
        openWith.push_back(last.openMs);
        marks.push_back(last.marksMs);
        again.push_back(last.againMs);
        openWithout.push_back(OpenOnce(args[1], false).openMs);
    }
    std::printf("nodes\t%zu\n", last.nodes);
    std::printf("nodes marked missing\t%zu\n", last.marked);
    std::printf("open, with the look (median)\t%.0f ms\n", Median(openWith));
    std::printf("open, look held off (median)\t%.0f ms\n", Median(openWithout));
    std::printf("open to the last mark (median)\t%.0f ms\n", Median(marks));
    std::printf("look again, as before a copy (median)\t%.0f ms\n", Median(again));
    std::printf("dataChanged signals for the marks\t%zu\n", last.batches);
    std::printf("marks' memory\t%zu bytes\n", last.memory);
    return 0;
}
