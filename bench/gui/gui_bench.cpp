// Opens a generated project of about half a million nodes in the real window on the
// offscreen platform, then clicks the project node's check box twice (check all, uncheck
// all), and prints how long each took until the window had repainted.
#include "app/dialogs.h"
#include "app/unit1.h"
#include "tests/app/check_box_geometry.h"
#include "tree/tree_builder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdio>

namespace {

constexpr int kComponents = 2500;
constexpr int kFilesPerComponent = 200;

class ChosenProject : public tarnwick::Dialogs {
public:
    explicit ChosenProject(QString path) : path_(std::move(path)) {}
    std::optional<QString> ChooseProjectFile(QWidget*) override { return path_; }
    void ShowError(QWidget*, const QString& message) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
    }

private:
    QString path_;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString WriteProject(const QString& folder)
{
    QByteArray project = "[PROJECT]\r\n[FILES]\r\n";
    for (int c = 0; c < kComponents; ++c) {
        const QByteArray name = QByteArray("C") + QByteArray::number(c);
        project += "\"Comp\\" + name + ".cif\" = \"1\"\r\n";
        QByteArray component = "<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = \"Src\\" + name + "\"\r\nREFNAME = \"" +
                               name + "\"\r\n[FILES]\r\n";
        for (int f = 0; f < kFilesPerComponent; ++f)
            component += "\"file" + QByteArray::number(f) + ".c\"\r\n";
        component += "<ENDCOMPONENT>\r\n";
        WriteFile(folder + "/Comp/" + QString::fromLatin1(name) + ".cif", component);
    }
    const QString path = folder + "/Bench.veb";
    WriteFile(path, project);
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // A project given on the command line, or one made here.
    QTemporaryDir folder;
    QString projectPath = QCoreApplication::arguments().value(1);
    if (projectPath.isEmpty()) {
        if (!folder.isValid() || !QDir(folder.path()).mkpath("Comp"))
            qFatal("cannot make a temporary folder");
        projectPath = WriteProject(folder.path());
    }
    ChosenProject dialogs(projectPath);

    tarnwick::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    auto* view = form.findChild<QTreeView*>(QStringLiteral("TreeView1"));

    QElapsedTimer timer;
    timer.start();
    form.Button1Click();
    QApplication::processEvents();
    const qint64 openMs = timer.elapsed();
    std::printf("window: open of %zu nodes\t%lld ms\n", form.Tree().Count(), static_cast<long long>(openMs));

    // The same open without the window, to tell the core's share from the view's.
    {
        tarnwick::tCIFFiles CIFFiles;
        timer.restart();
        const tarnwick::ComponentTree tree =
            tarnwick::OpenProject(QFile::encodeName(dialogs.ChooseProjectFile(nullptr).value()).toStdString(),
                                  CIFFiles, [](std::string_view) {});
        std::printf("window: of which the core's load and build\t%lld ms\n", static_cast<long long>(timer.elapsed()));
    }

    const QModelIndex project = form.Model().index(0, 0);
    const QPoint box = tarnwick::testing::CheckBoxRect(*view, project).center();
    for (const char* what : {"check all", "uncheck all"}) {
        QSignalSpy changes(&form.Model(), &QAbstractItemModel::dataChanged);
        timer.restart();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
        QApplication::processEvents();
        const qint64 clickMs = timer.elapsed();
        std::printf("window: click on the project node (%s)\t%lld ms, %lld dataChanged\n", what,
                    static_cast<long long>(clickMs), static_cast<long long>(changes.count()));
    }

    // The model serving a screenful of rows: one full repaint of the tree.
    view->expandToDepth(1);
    QApplication::processEvents();
    timer.restart();
    view->viewport()->repaint();
    std::printf("window: repaint of a screenful of rows\t%lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
