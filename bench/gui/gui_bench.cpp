// Opens a generated project of about half a million nodes in the real window on the
// offscreen platform, then clicks the project node's check box twice (check all, uncheck
// all), finds the last node, and expands and collapses everything below the project
// node; prints how long each took until the window had repainted.
#include "app/testing/answering_dialogs.h"
#include "app/testing/check_box_geometry.h"
#include "app/unit1.h"
#include "tree/tree_builder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdio>

namespace {

constexpr int kComponents = 2500;
constexpr int kFilesPerComponent = 200;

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
    tarnwick::testing::AnsweringDialogs dialogs;
    dialogs.projectFiles.push_back(projectPath);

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
    for (const QString& error : dialogs.errors)
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
    std::printf("window: open of %zu nodes\t%lld ms\n", form.Tree().Count(), static_cast<long long>(openMs));

    // The same open without the window, to tell the core's share from the view's.
    {
        tarnwick::tCIFFiles CIFFiles;
        timer.restart();
        const tarnwick::ComponentTree tree =
            tarnwick::OpenProject(QFile::encodeName(projectPath).toStdString(), CIFFiles, [](std::string_view) {});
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

    // Find: a step to the last node, which scans the whole tree and opens its branch, and
    // a step from there round to the same node.
    tarnwick::NodeId last = form.Tree().GetFirstNode();
    for (tarnwick::NodeId node = last; node != tarnwick::kNoNode; node = form.Tree().NextPreOrder(node))
        last = node;
    view->setCurrentIndex(project);
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    auto* find = form.findChild<QLineEdit*>(QStringLiteral("FindBar"));
    find->setText(QString::fromStdString(std::string(form.Tree().Text(last))));
    for (const char* what : {"to the last node", "round to it again"}) {
        timer.restart();
        QTest::keyClick(find, Qt::Key_Return);
        QApplication::processEvents();
        std::printf("window: find step %s\t%lld ms\n", what, static_cast<long long>(timer.elapsed()));
    }
    find->setText(QStringLiteral("no node is named this"));
    timer.restart();
    QTest::keyClick(find, Qt::Key_Return);
    QApplication::processEvents();
    std::printf("window: find step that matches nothing (the whole tree)\t%lld ms\n",
                static_cast<long long>(timer.elapsed()));
    QTest::keyClick(find, Qt::Key_Escape);

    // Expand all below and Collapse all below on the project node, from its shortcuts.
    view->collapseAll();
    view->setCurrentIndex(project);
    QApplication::processEvents();
    for (const auto& [what, key] : {std::pair{"expand all below the project node", Qt::Key_Right},
                                    std::pair{"collapse all below the project node", Qt::Key_Left}}) {
        timer.restart();
        QTest::keyClick(view, key, Qt::ControlModifier);
        QApplication::processEvents();
        std::printf("window: %s\t%lld ms\n", what, static_cast<long long>(timer.elapsed()));
    }
    return 0;
}
