// Makes the README's picture of the main window: writes a small example project to a
// temporary folder, opens it through the "Open a VEB File" button, checks one component
// and selects one of its files, then saves the window as a PNG.
// Usage: readme_screenshot OUTPUT.png   (run under xvfb-run for a desktop's fonts)
#include "app/dialogs.h"
#include "app/unit1.h"
#include "tests/app/check_box_geometry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdio>

namespace {

class ChosenProject : public tarnwick::Dialogs {
public:
    ChosenProject(QString project, QString destination)
        : project_(std::move(project)), destination_(std::move(destination))
    {
    }
    std::optional<QString> ChooseProjectFile(QWidget*) override { return project_; }
    std::optional<QString> ChooseFolder(QWidget*) override { return destination_; }
    void ShowError(QWidget*, const QString& message) override { qFatal("error: %s", qPrintable(message)); }

private:
    QString project_;
    QString destination_;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

struct Component {
    QByteArray file;
    QByteArray category;
    QByteArray localRoot;
    QByteArray refName;
    QList<QByteArray> files;
    QList<QByteArray> parts;
};

QByteArray ComponentText(const Component& component)
{
    QByteArray text = "<COMPONENT>\r\nCATEGORY = " + component.category + "\r\nLOCALROOT = \"" +
                      component.localRoot + "\"\r\nREFNAME = \"" + component.refName + "\"\r\n[FILES]\r\n";
    for (const QByteArray& file : component.files)
        text += "\"" + file + "\"\r\n";
    text += "[PARTS]\r\n";
    for (const QByteArray& part : component.parts)
        text += "\"" + part + "\"\r\n";
    return text + "<ENDCOMPONENT>\r\n";
}

QString WindowsPath(const QByteArray& path) { return QString::fromLatin1(path).replace('\\', '/'); }

// The project file, its component files and the sources behind them; returns the
// project file's path.
QString WriteExampleProject(const QString& folder)
{
    const QList<Component> components = {
        {"Board\\Board.cif", "Board", "Board", "Board.Main", {"board.c", "board.h", "pins.h"},
         {"Drivers.Uart", "Drivers.Spi"}},
        {"Drivers\\Uart.cif", "ModulePart", "Drivers\\Uart", "Drivers.Uart", {"uart.c", "uart.h"}, {}},
        {"Drivers\\Spi.cif", "ModulePart", "Drivers\\Spi", "Drivers.Spi", {"spi.c", "spi.h", "spi_dma.c"}, {}},
        {"Rtos\\Kernel.cif", "Middleware", "Rtos\\Kernel", "Rtos.Kernel",
         {"tasks.c", "queue.c", "timers.c", "kernel.h"}, {}},
        {"App\\Blinky.cif", "Application", "App\\Blinky", "App.Blinky", {"main.c", "blinky.c"},
         {"Board.Main", "Rtos.Kernel"}},
    };
    QByteArray project = "[PROJECT]\r\n[FILES]\r\n";
    for (const Component& component : components) {
        project += "\"" + component.file + "\" = \"1\"\r\n";
        WriteFile(folder + '/' + WindowsPath(component.file), ComponentText(component));
        for (const QByteArray& file : component.files)
            WriteFile(folder + '/' + WindowsPath(component.localRoot) + '/' + QString::fromLatin1(file), "/* */\n");
    }
    const QString path = folder + "/Blinky.veb";
    WriteFile(path, project);
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    const QString output = QCoreApplication::arguments().value(1);
    if (output.isEmpty()) {
        std::fprintf(stderr, "usage: readme_screenshot OUTPUT.png\n");
        return 2;
    }

    QTemporaryDir folder(QDir::tempPath() + "/fw-XXXXXX");
    if (!folder.isValid())
        qFatal("cannot make a temporary folder");
    ChosenProject dialogs(WriteExampleProject(folder.path() + "/Blinky"), folder.path() + "/Export");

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
    view->setCurrentIndex(model.index(1, 0, blinky));
    QApplication::processEvents();

    if (!form.grab().save(output))
        qFatal("cannot save %s", qPrintable(output));
    return 0;
}
