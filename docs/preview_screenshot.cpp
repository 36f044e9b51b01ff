// Makes a picture of the Preview copy… dialog: writes a small project to a temporary
// folder, copies it from the window into a folder of its own, then changes two sources,
// removes one, has one component lead out of the destination and unchecks another, so
// that the preview shows files to overwrite, missing, refused and to remove beside
// up-to-date ones, with removing chosen; then saves the dialog as a PNG. With HOLD_SECONDS set, it keeps the dialog on screen that long after,
// for a screen grab of the whole display.
// Usage: preview_screenshot OUTPUT.png   (run under xvfb-run for a desktop's fonts)
#include "app/testing/answering_dialogs.h"
#include "app/unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray Component(const char* ref, const char* root, const QList<QByteArray>& files)
{
    QByteArray text = QByteArray("<COMPONENT>\nREFNAME = \"") + ref + "\"\nLOCALROOT = \"" + root + "\"\n[FILES]\n";
    for (const QByteArray& file : files)
        text += "\"" + file + "\"\n";
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    const QString output = QCoreApplication::arguments().value(1);
    if (output.isEmpty()) {
        std::fprintf(stderr, "usage: preview_screenshot OUTPUT.png\n");
        return 2;
    }
    QTemporaryDir folder(QDir::tempPath() + "/fw-XXXXXX");
    const QString fw = folder.path() + "/Blinky";
    Write(fw + "/Blinky.veb",
          "[PROJECT]\n[FILES]\n\"Board.cif\" 1\n\"Drivers.cif\" 1\n\"Vendor.cif\" 1\n\"Legacy.cif\" 1\n");
    Write(fw + "/Board.cif", Component("Board", "src\\board", {"main.c", "board.h", "clock.c", "clock.h"}));
    Write(fw + "/Drivers.cif", Component("Drivers", "src\\drivers", {"uart.c", "uart.h", "spi.c", "spi.h"}));
    Write(fw + "/Vendor.cif", Component("Vendor", "..\\vendor", {"cmsis.h"}));
    Write(fw + "/Legacy.cif", Component("Legacy", "src\\legacy", {"i2c_old.c", "i2c_old.h"}));
    for (const char* file : {"src/board/main.c", "src/board/board.h", "src/board/clock.c", "src/board/clock.h",
                             "src/drivers/uart.c", "src/drivers/uart.h", "src/drivers/spi.c", "src/drivers/spi.h",
                             "src/legacy/i2c_old.c", "src/legacy/i2c_old.h"})
        Write(fw + "/" + file, QByteArray("/* ") + file + " */\n");
    Write(folder.path() + "/vendor/cmsis.h", "/* cmsis */\n");
    const QString exported = folder.path() + "/Export";

    tarnwick::testing::AnsweringDialogs dialogs;
    dialogs.projectFiles.push_back(fw + "/Blinky.veb");
    tarnwick::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    form.Button1Click();
    form.TreeView1Click(form.Model().index(0, 0));
    dialogs.folders.push_back(exported);
    form.Button2Click();

    Write(fw + "/src/board/main.c", "/* main.c, changed since */\n");
    Write(fw + "/src/drivers/uart.c", "/* uart.c, changed since */\n");
    QFile::remove(fw + "/src/drivers/spi.c");
    const QModelIndex legacy = form.Model().index(3, 0, form.Model().index(0, 0));
    if (legacy.data().toString() != QStringLiteral("Legacy"))
        qFatal("no Legacy component where expected: %s", qPrintable(legacy.data().toString()));
    form.TreeView1Click(legacy);

    const int hold = qEnvironmentVariableIntValue("HOLD_SECONDS");
    bool saved = false;
    dialogs.answerModal = [&](QDialog& dialog) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            qFatal("the preview was never shown");
        if (auto* remove = dialog.findChild<QCheckBox*>(QStringLiteral("removeLeftBehind")))
            remove->setChecked(true);
        QTest::qWait(200);
        saved = dialog.grab().save(output);
        const QDeadlineTimer until(hold * 1000);
        while (!until.hasExpired())
            QTest::qWait(50);
        dialog.reject();
    };
    dialogs.folders.push_back(exported);
    form.PreviewCopyClick();
    if (!saved) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
