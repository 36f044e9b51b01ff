#include "app/dialogs.h"
#include "app/testing/check_box_geometry.h"
#include "app/unit1.h"
#include "platform/file_system.h"
#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

// The window with the demo project open, every node checked.
struct CopyWindow {
    QTemporaryDir folder;
    QTemporaryDir destination;
    AnsweringDialogs dialogs;
    TForm1 form{dialogs};
    QString project;

    CopyWindow()
    {
        project = testing::WriteDemoProject(folder.path());
        form.show();
        dialogs.projectFiles.push_back(project);
        Button("Button1")->click();
        form.findChild<QTreeView*>(QStringLiteral("TreeView1"))->expandAll();
        // The look for missing files ends with a line in the log.
        QTRY_VERIFY(form.Marks().Done());
    }

    QPushButton* Button(const char* name) const { return form.findChild<QPushButton*>(QLatin1String(name)); }
    QStringList LogLines() const { return form.LogText().split('\n'); }
    // The log lines the copy added.
    QStringList CopyLines(qsizetype before) const { return LogLines().mid(before); }

    void CheckAll()
    {
        const QModelIndex root = form.Model().index(0, 0);
        form.TreeView1Click(root);
    }

    void Copy()
    {
        dialogs.folders.push_back(destination.path());
        Button("Button2")->click();
    }

    // text with its placeholders filled in, and "/" as the system writes it, as the log
    // and the caption have it.
    QString Fill(QString text) const
    {
        return QDir::toNativeSeparators(text.replace("{dest}", destination.path()).replace("{project}", folder.path()));
    }

    // The copy waits at its first file whose path holds at until released is set.
    void HoldCopy(const std::string& at = {})
    {
        form.SetCopyHookForTests([this, at](const CopyProgress& progress) {
            while (!released && progress.source.find(at) != std::string_view::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }
    std::atomic<bool> released{false};
};

QProgressDialog* ProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress != nullptr && progress->isVisible())
            return progress;
    return nullptr;
}

// Every node's check state, in pre-order.
std::vector<bool> CheckStates(const ComponentTree& tree)
{
    std::vector<bool> states;
    tree.ForEachPreOrder([&](NodeId node) { states.push_back(tree.IsChecked(node)); });
    return states;
}

// Sends a drag carrying url over the window and drops it there; whether it was taken.
bool Drop(QWidget& window, const QUrl& url)
{
    QMimeData data;
    data.setUrls({url});
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    return enter.isAccepted() || drop.isAccepted();
}

} // namespace

class WindowCopyTest : public QObject {
    Q_OBJECT

private slots:
    void failedFileGivesItsReasonAndTheSummarySaysSo();
    void nothingCheckedLogsNothing();
    void copyToArchiveWritesWhatACopyWouldAndLogsAsItDoes();
    void unwritableDestinationIsOneErrorAndNoFileFails();
    void longCopyShowsProgressAndEscapeCancelsWithoutReplayingInput();
    void inputDuringACopyReachesNeitherTheCopyNorTheTree_data();
    void inputDuringACopyReachesNeitherTheCopyNorTheTree();
    void progressShowsAfterHalfASecondWhereverTheCopyWaits();
    void longPathIsElidedInAProgressWindowOfFixedWidth();
    void windows1252TextIsShownAsWritten();
};

void WindowCopyTest::failedFileGivesItsReasonAndTheSummarySaysSo()
{
    CopyWindow w;
    QFile::remove(w.folder.path() + "/Core/Widget/widget.h");
    // The marks have caught up with the file gone, and logged so, before the copy.
    w.form.Marks().LookAgain();
    QTRY_VERIFY(w.form.Marks().Done());
    QCOMPARE(w.LogLines().last(), QStringLiteral("1 source missing"));
    w.CheckAll();
    const qsizetype before = w.LogLines().size();
    w.Copy();
    const QStringList lines = w.CopyLines(before);
    QVERIFY(lines.contains(w.Fill("Error in coping {project}/Core/Widget/widget.h TO {dest}/Core/Widget/widget.h")));
    const qsizetype error =
        lines.indexOf(w.Fill("Error in coping {project}/Core/Widget/widget.h TO {dest}/Core/Widget/widget.h"));
    QCOMPARE(lines.value(error + 1), w.Fill("    {project}/Core/Widget/widget.h: ") +
                                         QString::fromStdString(ErrorText(kErrorNotFound)));
    QCOMPARE(lines.last(), QStringLiteral("Copy done, but some files were not copied: 5 new, 1 missing"));
    QCOMPARE(w.form.windowTitle(), w.Fill("{dest}/"));
}

void WindowCopyTest::nothingCheckedLogsNothing()
{
    CopyWindow w;
    const QStringList before = w.LogLines();
    w.Copy();
    QCOMPARE(w.LogLines(), before);
    QCOMPARE(w.form.windowTitle(), w.Fill("{dest}/"));
}

// The archive's entries are the copy's targets; a name of no archive kind is one error, and writes nothing.
void WindowCopyTest::copyToArchiveWritesWhatACopyWouldAndLogsAsItDoes()
{
    CopyWindow w;
    w.CheckAll();
    const QString archive = w.destination.path() + "/demo.tar.gz";
    const qsizetype before = w.LogLines().size();
    w.dialogs.archiveFiles.push_back(archive);
    w.form.CopyToArchiveClick();
    const QStringList lines = w.CopyLines(before);
    QVERIFY2(lines.contains(w.Fill("Copy {project}/Core/Widget/widget.c to {dest}/demo.tar.gz/Core/Widget/widget.c")),
             qPrintable(lines.join('\n')));
    QCOMPARE(lines.last(), QStringLiteral("Archive done: 6 new"));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(2), QByteArray("\x1f\x8b")); // gzip's magic
    QCOMPARE(QDir(w.destination.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"demo.tar.gz"});

    w.dialogs.archiveFiles.push_back(w.destination.path() + "/demo.rar");
    w.form.CopyToArchiveClick();
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY(w.dialogs.errors.first().endsWith(QStringLiteral("an archive's name ends in .zip, .tar.gz, .tgz or .tar.xz")));
    QVERIFY(!QFile::exists(w.destination.path() + "/demo.rar"));
}

void WindowCopyTest::unwritableDestinationIsOneErrorAndNoFileFails()
{
    CopyWindow w;
    w.CheckAll();
    // Below a file: nothing can be made there, by root either.
    testing::WriteFile(w.destination.path() + "/a-file", "in the way");
    const qsizetype before = w.LogLines().size();
    w.dialogs.folders.push_back(w.destination.path() + "/a-file/out");
    w.Button("Button2")->click();
    QCOMPARE(w.dialogs.errors, QStringList{w.Fill("The destination cannot be written: {dest}/a-file: ") +
                                           QString::fromStdString(ErrorText(kErrorNotAFolder))});
    // The log keeps the record of the copy that could not start.
    QCOMPARE(w.CopyLines(before), w.dialogs.errors);
}

void WindowCopyTest::longCopyShowsProgressAndEscapeCancelsWithoutReplayingInput()
{
    CopyWindow w;
    w.CheckAll();
    const ComponentTree& tree = w.form.Tree();
    const NodeId widgetC = tree.NextPreOrder(tree.NextPreOrder(tree.GetFirstNode()));

    // The copy waits at its first file until the test lets it go on.
    std::atomic<bool> release{false};
    std::atomic<int> files{0};
    w.form.SetCopyHookForTests([&](const CopyProgress& progress) {
        files = static_cast<int>(progress.filesTotal);
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    QString label;
    bool shown = false;
    QTimer::singleShot(900, [&] {
        // The window keeps painting and takes no input: this click must not act, now
        // or later.
        auto* view = w.form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
        const QModelIndex widgetCRow =
            view->model()->index(0, 0, view->model()->index(0, 0, view->model()->index(0, 0)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, testing::CheckBoxRect(*view, widgetCRow).center());
        QProgressDialog* progress = ProgressWindow();
        shown = progress != nullptr;
        if (progress != nullptr) {
            label = progress->labelText();
            QTest::keyClick(progress, Qt::Key_Escape);
        }
        release = true;
    });
    const qsizetype before = w.LogLines().size();
    w.Copy();

    QVERIFY(shown);
    QVERIFY2(label.startsWith(QStringLiteral("0 of 8 files")), qPrintable(label));
    QCOMPARE(files.load(), 8);
    // Files already copied when Escape came stay, and are logged; nothing more is copied.
    const QStringList lines = w.CopyLines(before);
    const qsizetype copied = lines.filter(QRegularExpression("^Copy .* to ")).size();
    QCOMPARE(lines.last(), copied == 0 ? QStringLiteral("Copy cancelled: nothing copied")
                                       : QStringLiteral("Copy cancelled: %1 new").arg(copied));
    QVERIFY(copied < 8);
    QVERIFY(tree.IsChecked(widgetC)); // the click made during the copy was dropped
    QCoreApplication::processEvents();
    QVERIFY(tree.IsChecked(widgetC));
    QCOMPARE(ProgressWindow(), nullptr);
}

void WindowCopyTest::inputDuringACopyReachesNeitherTheCopyNorTheTree_data()
{
    QTest::addColumn<QString>("input");
    // Keys go where Qt sends them, to the focus of the window; the main window's before
    // the progress window shows, which then takes them.
    QTest::newRow("Enter on the progress window") << "progress Enter";
    QTest::newRow("Space on the progress window") << "progress Space";
    QTest::newRow("Enter on Copy To") << "window Enter";
    QTest::newRow("Space on a node") << "window Space";
    QTest::newRow("a project dropped on the window") << "drop";
    QTest::newRow("the window closed") << "close";
}

void WindowCopyTest::inputDuringACopyReachesNeitherTheCopyNorTheTree()
{
    QFETCH(QString, input);
    CopyWindow w;
    w.CheckAll();
    const QString other = testing::WriteOtherProject(w.folder.path() + "/other");
    auto* view = w.form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    view->setCurrentIndex(testing::IndexAt(w.form.Model(), {0, 0, 0}));
    if (input == "window Enter")
        w.Button("Button2")->setFocus(); // Enter would copy once more
    else
        view->setFocus(); // Space would uncheck the node
    QWidget* const focused = w.form.focusWidget();
    const QStringList outline = testing::Outline(w.form.Model());
    const std::vector<bool> checks = CheckStates(w.form.Tree());

    w.HoldCopy();
    bool shown = false;
    bool dropTaken = false;
    bool closed = false;
    QTimer::singleShot(100, [&] {
        if (input == "window Enter") {
            QTest::keyClick(w.form.windowHandle(), Qt::Key_Return);
            QTest::keyClick(w.form.windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
        } else if (input == "window Space") {
            QTest::keyClick(w.form.windowHandle(), Qt::Key_Space);
        } else if (input == "drop") {
            dropTaken = Drop(w.form, QUrl::fromLocalFile(other));
        } else if (input == "close") {
            closed = w.form.close(); // the tree must outlive the copy
        }
    });
    QTimer::singleShot(900, [&] {
        QProgressDialog* progress = ProgressWindow();
        shown = progress != nullptr;
        if (progress != nullptr && input == "progress Enter") {
            QTest::keyClick(progress->windowHandle(), Qt::Key_Return);
            QTest::keyClick(progress->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
        } else if (progress != nullptr && input == "progress Space") {
            QTest::keyClick(progress->windowHandle(), Qt::Key_Space);
        }
        w.released = true;
    });
    const qsizetype before = w.LogLines().size();
    w.Copy();
    QCoreApplication::processEvents(); // nothing kept for later either

    QVERIFY(shown);
    QVERIFY(!dropTaken);
    QVERIFY(!closed);
    QVERIFY(w.form.isVisible());
    const QStringList lines = w.CopyLines(before);
    // Eight nodes, of a part that two components hold: six files.
    QCOMPARE(lines.last(), QStringLiteral("Copy done: 6 new"));
    QCOMPARE(lines.filter(QRegularExpression("^Copy .* to ")).size(), 8); // copied once
    QCOMPARE(testing::Outline(w.form.Model()), outline);
    QVERIFY(CheckStates(w.form.Tree()) == checks);
    QCOMPARE(w.dialogs.unexpectedQuestions, 0);
    QVERIFY(w.dialogs.errors.isEmpty());
    QCOMPARE(w.form.focusWidget(), focused); // a keyboard goes on where it was
}

void WindowCopyTest::progressShowsAfterHalfASecondWhereverTheCopyWaits()
{
    CopyWindow w;
    w.CheckAll();
    // The first files go by before the window first looks; the copy waits at a later one.
    w.HoldCopy("timer.c");
    QString label;
    QTimer::singleShot(900, [&] {
        if (QProgressDialog* progress = ProgressWindow())
            label = progress->labelText();
        w.released = true;
    });
    w.Copy();
    QVERIFY2(label.startsWith(QStringLiteral("5 of 8 files\n")), qPrintable(label));
    QVERIFY2(label.endsWith(QDir::toNativeSeparators(QStringLiteral("/Core/Timer/timer.c"))), qPrintable(label));
}

void WindowCopyTest::longPathIsElidedInAProgressWindowOfFixedWidth()
{
    // A source path several screens wide: three folders of 200 letters each.
    const QString folders = QStringLiteral("%1\\%2\\%3").arg(QString(200, 'a'), QString(200, 'b'), QString(200, 'c'));
    CopyWindow w;
    testing::WriteFile(w.folder.path() + "/Long.veb", "[PROJECT]\r\n[FILES]\r\n\"Long.cif\" = \"1\"\r\n");
    testing::WriteFile(w.folder.path() + "/Long.cif", "<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = \"" +
                                                          folders.toUtf8() +
                                                          "\"\r\nREFNAME = \"Long.Core\"\r\n[FILES]\r\n"
                                                          "\"long.c\"\r\n<ENDCOMPONENT>\r\n");
    const QString source = w.folder.path() + "/" + QString(folders).replace('\\', '/') + "/long.c";
    testing::WriteFile(source, "int x;\n");
    w.dialogs.projectFiles.push_back(w.folder.path() + "/Long.veb");
    w.Button("Button1")->click();
    QTRY_VERIFY(w.form.Marks().Done());
    w.CheckAll();

    w.HoldCopy("long.c");
    QString label;
    QRect window, text, cancel;
    int screenWidth = 0;
    int textWidth = 0;
    QTimer::singleShot(900, [&] {
        if (QProgressDialog* progress = ProgressWindow()) {
            label = progress->labelText();
            window = progress->rect();
            text = progress->findChild<QLabel*>()->geometry();
            cancel = progress->findChild<QPushButton*>()->geometry();
            screenWidth = progress->screen()->availableGeometry().width();
            for (const QString& line : label.split('\n'))
                textWidth = std::max(textWidth, progress->fontMetrics().horizontalAdvance(line));
        }
        w.released = true;
    });
    w.Copy();

    // Cut in the middle: the start of the path and its end are kept.
    QVERIFY2(label.startsWith(QStringLiteral("2 of 3 files\n") + QDir::toNativeSeparators(w.folder.path()).left(8)), qPrintable(label));
    QVERIFY2(label.endsWith(QDir::toNativeSeparators(QStringLiteral("/long.c"))) && label.contains(QChar(0x2026)), qPrintable(label));
    QVERIFY2(textWidth <= text.width(), qPrintable(QString::number(textWidth)));
    QVERIFY2(window.width() <= screenWidth, qPrintable(QString::number(window.width())));
    QVERIFY(window.contains(cancel));
    QCOMPARE(w.LogLines().last(), QStringLiteral("Copy done: 3 new"));
}

void WindowCopyTest::windows1252TextIsShownAsWritten()
{
    QTemporaryDir folder;
    // Written byte for byte: the names on disk are the bytes the project holds.
    const std::string base = QFile::encodeName(folder.path()).toStdString();
    // QTemporaryDir removes only what it can name in UTF-8, and "Caf\xE9" is none: the
    // folder goes by its bytes, whatever the test comes to.
    const auto removeFolder = qScopeGuard([&] {
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    });
    std::ofstream(base + "/p.veb", std::ios::binary) << "[PROJECT]\r\n[FILES]\r\n\"Caf\xE9.cif\" = \"1\"\r\n";
    std::ofstream(base + "/Caf\xE9.cif", std::ios::binary) << "REFNAME = \"Caf\xE9 \x93"
                                                              "Core\x94\"\r\n[FILES]\r\n\"na\xC3\xAFve.c\"\r\n";
    AnsweringDialogs dialogs;
    TForm1 form(dialogs);
    dialogs.projectFiles.push_back(folder.path() + "/p.veb");
    form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    // Windows-1252 where the bytes are no UTF-8, UTF-8 where they are.
    QCOMPARE(testing::Outline(form.Model()),
             (QStringList{"0 p.veb", QString::fromUtf8("1 Café “Core”"), QString::fromUtf8("2 naïve.c")}));
    const QStringList log = form.LogText().split('\n');
    QCOMPARE(log.last(), QString::fromUtf8("Parsing Café.cif"));
}

QTEST_MAIN(WindowCopyTest)
#include "window_copy_test.moc"
