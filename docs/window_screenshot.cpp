// Makes the README's pictures of the window at work, on a copy of the example project
// tests/data/Blinky in a temporary folder:
//   marks    pins.h, spi_dma.c and timers.c taken away after the copy was made, the
//            branches folded: each branch above a missing file carries the warning mark
//   resized  the window made larger, the project checked and copied into a folder that
//            held an edited file: the log's lines read whole, to the summary
// Usage: window_screenshot marks|resized OUTPUT.png [dark]   (run under xvfb-run for a
// desktop's fonts; QT_SCALE_FACTOR scales it; "dark" paints it in a dark palette)
#include "app/missing_marks.h"
#include "app/testing/answering_dialogs.h"
#include "app/unit1.h"

#include <QApplication>
#include <QPalette>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <filesystem>

namespace {

void WaitForMarks(tarnwick::TForm1& form)
{
    while (!form.Marks().Done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    const QString mode = QCoreApplication::arguments().value(1);
    const QString output = QCoreApplication::arguments().value(2);
    if (QCoreApplication::arguments().value(3) == "dark") {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
        dark.setColor(QPalette::PlaceholderText, QColor(0xe0, 0xe0, 0xe0, 0x80));
        dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
        dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::Link, QColor(0x2a, 0x5a, 0xaa)); // a link colour too dark to read as it is
        QApplication::setPalette(dark);
    }
    if ((mode != "marks" && mode != "resized") || output.isEmpty()) {
        std::fprintf(stderr, "usage: window_screenshot marks|resized OUTPUT.png\n");
        return 2;
    }
    QTemporaryDir folder(QDir::tempPath() + "/fw-XXXXXX");
    std::error_code failed;
    std::filesystem::copy(TARNWICK_TEST_DATA "/Blinky", QFile::encodeName(folder.path() + "/Blinky").toStdString(),
                          std::filesystem::copy_options::recursive, failed);
    if (!folder.isValid() || failed)
        qFatal("cannot copy the example project");
    const QString project = folder.path() + "/Blinky";
    tarnwick::testing::AnsweringDialogs dialogs;
    dialogs.projectFiles.push_back(project + "/Blinky.veb");

    tarnwick::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    auto* view = form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    const QAbstractItemModel& model = form.Model();

    if (mode == "marks") {
        form.Button1Click();
        WaitForMarks(form);
        for (const char* gone : {"/Board/pins.h", "/Drivers/Spi/spi_dma.c", "/Rtos/Kernel/timers.c"})
            QFile::remove(project + gone);
        // As the window does when the user comes back to it.
        form.Marks().LookAgain();
        WaitForMarks(form);
        view->collapseAll();
        view->expand(model.index(0, 0));
        view->setCurrentIndex(model.index(0, 0));
    } else {
        form.resize(form.width() * 2, form.height() * 5 / 4);
        form.Button1Click();
        WaitForMarks(form);
        form.TreeView1Click(model.index(0, 0));
        const QString destination = folder.path() + "/Export";
        dialogs.folders.push_back(destination);
        form.Button2Click();
        // An edit made in the export since, which a copy with its files kept new would keep.
        QFile edited(destination + "/Board/board.c");
        if (!edited.open(QIODevice::Append) || edited.write("/* tuned on the bench */\n") < 0)
            qFatal("cannot edit the export");
        edited.close();
        QFile::remove(project + "/Board/pins.h");
        dialogs.folders.push_back(destination);
        form.Button2Click();
        view->expandAll();
    }
    QApplication::processEvents();
    if (!dialogs.errors.isEmpty())
        qFatal("error: %s", qPrintable(dialogs.errors.join('\n')));
    if (!form.grab().save(output))
        qFatal("cannot save %s", qPrintable(output));
    return 0;
}
