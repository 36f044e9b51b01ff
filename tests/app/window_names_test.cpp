/*
 * Builds a small project on disk whose folder, component and source share one name outside ASCII,
 * then opens, checks and copies it through the main window. Each data row gives that name twice,
 * as the disk stores it and as the raw bytes written in the project files, so the test proves the
 * two are matched. The window takes its file and folder answers from lists in the dialogs object,
 * which have to be filled before the button that asks for them is pressed.
 */
#include "app/missing_marks.h"
#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

// Names beyond any one code page, in the project folder, in the destination and in the
// sources, opened, marked and copied through the window.
class WindowNamesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void namesOpenUnmarkedAndCopyAsTheyAre_data();
    void namesOpenUnmarkedAndCopyAsTheyAre();
};

// Qt Test runs this before the tests and skips them all if it fails, so no name is tried under the
// wrong code page. With the variable unset or empty nothing is compared.
void WindowNamesTest::initTestCase()
{
#ifdef _WIN32
    // Run again where the system's code page is another, which must have taken effect.
    if (const QByteArray expected = qgetenv("TARNWICK_EXPECT_CODE_PAGE"); !expected.isEmpty())
        QCOMPARE(::GetACP(), expected.toUInt());
#endif
}

void WindowNamesTest::namesOpenUnmarkedAndCopyAsTheyAre_data()
{
    QTest::addColumn<QString>("onDisk");       // the name as stored
    QTest::addColumn<QByteArray>("inProject"); // the name as the project's bytes write it
    QTest::addColumn<bool>("longPath");        // the project folder nested past 260 characters
    const auto row = [](const char* label, const QString& onDisk, const QByteArray& inProject, bool longPath = false) {
        QTest::newRow(label) << onDisk << inProject << longPath;
    };
    // Fits only names the project writes in UTF-8, since the same bytes serve both columns.
    const auto utf8 = [&row](const char* label, const char* name, bool longPath = false) {
        row(label, QString::fromUtf8(name), QByteArray(name), longPath);
    };
    utf8("Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1");
    utf8("Chinese", "\xE4\xB8\xAD\xE6\x96\x87");
    utf8("an emoji", "smile\xF0\x9F\x98\x80");
    utf8("L with stroke", "\xC5\x81ukasz");
    utf8("a combining accent", "Re\xCC\x81sume\xCC\x81");
    // The columns differ here: the single byte DC in the project, C3 9C for the disk. A DC with
    // nothing after it is not valid UTF-8, so reading the project as UTF-8 would not give the
    // disk's name.
    row("Windows-1252 in the project", QString::fromUtf8("Schalter_\xC3\x9C"), QByteArray("Schalter_\xDC"));
    utf8("UTF-8 in the project", "caf\xC3\xA9");
    utf8("a path longer than 260 characters", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1-\xE4\xB8\xAD", true);
}

void WindowNamesTest::namesOpenUnmarkedAndCopyAsTheyAre()
{
    QFETCH(QString, onDisk);
    QFETCH(QByteArray, inProject);
    QFETCH(bool, longPath);
    QTemporaryDir base;
    QString projectFolder = base.path() + "/" + onDisk + "-proj";
    // Each turn adds a slash and the seven characters of the name, so the length stops between 300
    // and 307, well past 260.
    while (longPath && projectFolder.size() < 300)
        projectFolder += "/" + onDisk;
    QVERIFY(QDir().mkpath(projectFolder + "/src/" + onDisk));
    // The component's folder and file in capitals, where the disk has small letters.
    testing::WriteFile(projectFolder + "/p.veb", "[PROJECT]\r\n[FILES]\r\n\"" + inProject + ".cif\" = \"1\"\r\n");
    testing::WriteFile(projectFolder + "/" + onDisk + ".cif", "REFNAME = \"" + inProject + "\"\r\nLOCALROOT = \"SRC\\" +
                                                                   inProject + "\"\r\n[FILES]\r\n\"" + inProject +
                                                                   ".C\"\r\n");
    testing::WriteFile(projectFolder + "/src/" + onDisk + "/" + onDisk + ".c", "source");

    AnsweringDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    dialogs.projectFiles.push_back(projectFolder + "/p.veb");
    form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QCOMPARE(testing::Outline(form.Model()), (QStringList{"0 p.veb", "1 " + onDisk, "2 " + onDisk + ".C"}));
    // The look for missing files can outlast the click. Read too early, the source would have no
    // colour merely because nobody had looked yet.
    QTRY_VERIFY(form.Marks().Done());
    const QModelIndex source = testing::IndexAt(form.Model(), {0, 0, 0});
    QVERIFY2(!source.data(Qt::ForegroundRole).isValid(), qPrintable(source.data(Qt::ToolTipRole).toString()));

    form.TreeView1Click(form.Model().index(0, 0));
    const QString destination = base.path() + "/out-" + onDisk;
    dialogs.folders.push_back(destination);
    form.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
    QCOMPARE(form.LogText().split('\n').last(), QStringLiteral("Copy done: 3 new"));
    QCOMPARE(form.windowTitle(), QDir::toNativeSeparators(destination + "/"));
    QVERIFY(QFile::exists(destination + "/p.veb"));
    QVERIFY(QFile::exists(destination + "/" + onDisk + ".cif"));
    // Named as the disk names them, letter case and all.
    const QDir copied(destination + "/src/" + onDisk);
    // The folders are listed, not just tested for, because a disk that ignores case would also
    // find "src" if the copy had made "SRC".
    QCOMPARE(QDir(destination).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"src"});
    QCOMPARE(copied.entryList(QDir::Files), QStringList{onDisk + ".c"});
}

QTEST_MAIN(WindowNamesTest)
#include "window_names_test.moc"
