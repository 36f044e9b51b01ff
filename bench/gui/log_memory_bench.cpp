// What a line of the log costs in memory: appends LINES lines of 120 bytes, ten files to
// a folder as a copy logs them, in batches of 2,000 as a copy hands them to the window,
// to a log pane shown on the offscreen platform, and prints how much the process grew
// per line and how long the appending took. The pane is the window's LogView, a list view
// over the lines; with "hand-drawn" the view it replaced, which drew the rows itself; with
// "text-edit" the text box the log was first (a QPlainTextEdit wrapping its lines).
// Usage: log_memory_bench log-view|hand-drawn|text-edit [LINES]
#include "app/log_view.h"
#include "bench/gui/hand_drawn_log_view.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The most the process was resident at any time, in bytes.
double PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    double kilobytes = 0;
    while (status >> key)
        if (key == "VmHWM:" && status >> kilobytes)
            return kilobytes * 1024;
    return 0;
}

std::string Line(int file)
{
    char line[160];
    std::snprintf(line, sizeof line,
                  "Copy /home/user1/src/linux/drivers/net/eth/e%04d/file_%06d.c to "
                  "/media/backup1/out/drivers/net/eth/e%04d/file_%06d.c",
                  file / 10, file, file / 10, file);
    return line;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool textEdit = args.value(1) == QStringLiteral("text-edit");
    const bool handDrawn = args.value(1) == QStringLiteral("hand-drawn");
    const int count = args.size() > 2 ? args[2].toInt() : 200'000;
    if ((!textEdit && !handDrawn && args.value(1) != QStringLiteral("log-view")) || count < 1) {
        std::fprintf(stderr, "usage: log_memory_bench log-view|hand-drawn|text-edit [LINES]\n");
        return 2;
    }
    constexpr int kBatch = 2'000;

    std::unique_ptr<QAbstractScrollArea> pane;
    if (textEdit) {
        auto* edit = new QPlainTextEdit;
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit->setPlainText(QStringLiteral("Log"));
        pane.reset(edit);
    } else if (handDrawn) {
        pane = std::make_unique<tarnwick::HandDrawnLogView>();
    } else {
        pane = std::make_unique<tarnwick::LogView>();
    }
    pane->resize(250, 386);
    pane->show();
    if (!QTest::qWaitForWindowExposed(pane.get()))
        qFatal("the pane was never shown");
    QApplication::processEvents();

    const double before = ResidentBytes();
    const auto started = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (int first = 0; first < count; first += kBatch) {
        const int end = std::min(count, first + kBatch);
        if (textEdit) {
            QStringList batch;
            for (int file = first; file < end; ++file)
                batch << QString::fromStdString(Line(file));
            static_cast<QPlainTextEdit*>(pane.get())->appendPlainText(batch.join('\n'));
        } else {
            tarnwick::LogLines batch;
            for (int file = first; file < end; ++file)
                batch.Append(Line(file));
            if (handDrawn)
                static_cast<tarnwick::HandDrawnLogView*>(pane.get())->AppendLines(batch);
            else
                static_cast<tarnwick::LogView*>(pane.get())->AppendLines(batch);
        }
        for (int file = first; file < end; ++file)
            bytes += Line(file).size();
        QApplication::processEvents();
    }
    // The list view lays out the last rows once due; counted in, as the window does it.
    if (!textEdit && !handDrawn)
        static_cast<tarnwick::LogView*>(pane.get())->ShowLastLine();
    QApplication::processEvents();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double grown = ResidentBytes() - before;
    std::printf("%s\t%d lines of %.0f bytes\t%.1f MB\t%.0f bytes a line\t%.2f s\tresident %.1f MB once shown, "
                "peak %.1f MB\n",
                qPrintable(args[1]), count, static_cast<double>(bytes) / count, grown / 1e6, grown / count, seconds,
                before / 1e6, PeakResidentBytes() / 1e6);
    return 0;
}
