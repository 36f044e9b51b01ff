// Makes the README's picture of the main window: copies the example project
// tests/data/Blinky to a temporary folder, opens it through the "Open a VEB File" button,
// checks one component and copies it, checks one file of another, so that partial marks
// show, and selects a file; then saves the window as a PNG.
// Usage: readme_screenshot OUTPUT.png   (run under xvfb-run for a desktop's fonts)
#include "app/testing/answering_dialogs.h"
#include "app/testing/check_box_geometry.h"
#include "app/unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <filesystem>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    const QString output = QCoreApplication::arguments().value(1);
    if (output.isEmpty()) {
        std::fprintf(stderr, "usage: readme_screenshot OUTPUT.png\n");
        return 2;
    }

    // A copy rather than the fixture itself, so that the log in the picture shows a
    // project in a folder of its own.
    QTemporaryDir folder(QDir::tempPath() + "/fw-XXXXXX");
    std::error_code failed;
    std::filesystem::copy(TARNWICK_TEST_DATA "/Blinky", QFile::encodeName(folder.path() + "/Blinky").toStdString(),
                          std::filesystem::copy_options::recursive, failed);
    if (!folder.isValid() || failed)
        qFatal("cannot copy the example project");
    tarnwick::testing::AnsweringDialogs dialogs;
    dialogs.projectFiles.push_back(folder.path() + "/Blinky/Blinky.veb");
    dialogs.folders.push_back(folder.path() + "/Export");

    tarnwick::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    form.Button1Click();

    auto* view = form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    const QAbstractItemModel& model = form.Model();
    const QModelIndex project = model.index(0, 0);
    // Board.Main checked with a click on its box and copied, then shown open beside
    // App.Blinky with one of its files selected.
    const QModelIndex board = model.index(0, 0, project);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tarnwick::testing::CheckBoxRect(*view, board).center());
    form.Button2Click();
    const QModelIndex blinky = model.index(2, 0, project);
    view->expand(board);
    view->expand(blinky);
    // One file of App.Blinky checked too, so that it and the project show partial marks.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      tarnwick::testing::CheckBoxRect(*view, model.index(0, 0, blinky)).center());
    view->setCurrentIndex(model.index(1, 0, blinky));
    QApplication::processEvents();

    if (!dialogs.errors.isEmpty())
        qFatal("error: %s", qPrintable(dialogs.errors.join('\n')));
    if (!form.grab().save(output))
        qFatal("cannot save %s", qPrintable(output));
    return 0;
}
