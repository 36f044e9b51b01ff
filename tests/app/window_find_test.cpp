#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QDir>
#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

// The window shown with project open, the tree focused.
struct Window {
    explicit Window(const QString& project)
    {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("the window was never shown");
        form.OpenProjectFile(project);
        Tree()->setFocus();
    }

    QTreeView* Tree() const { return form.findChild<QTreeView*>(QStringLiteral("TreeView1")); }
    QLineEdit* Field() const { return form.findChild<QLineEdit*>(QStringLiteral("FindBar")); }

    // Opens the find field and types needle into it.
    void Type(const QString& needle)
    {
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(Field(), needle);
    }

    // The current node's texts from the top, each with its row.
    QString Current() const
    {
        QStringList texts;
        for (QModelIndex index = Tree()->currentIndex(); index.isValid(); index = index.parent())
            texts.prepend(index.data().toString() + "@" + QString::number(index.row()));
        return texts.join('/');
    }

    AnsweringDialogs dialogs;
    TForm1 form{dialogs};
};

// A project with one component, Long.Core, holding the files f100.c to f1NN.c: more rows
// than the view shows.
QString WriteLongProject(const QString& folder, int files)
{
    testing::WriteFile(folder + "/Long.veb", "[PROJECT]\r\n[FILES]\r\n\"Long.cif\" = \"1\"\r\n");
    QByteArray text =
        "<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = \"Src\"\r\nREFNAME = \"Long.Core\"\r\n[FILES]\r\n";
    for (int file = 0; file < files; ++file)
        text += "\"f" + QByteArray::number(100 + file) + ".c\"\r\n";
    testing::WriteFile(folder + "/Long.cif", text + "<ENDCOMPONENT>\r\n");
    return folder + "/Long.veb";
}

} // namespace

class WindowFindTest : public QObject {
    Q_OBJECT

private slots:
    void findSelectsMatchesInCollapsedBranches();
    void enterGoesForwardShiftEnterBackward_data();
    void enterGoesForwardShiftEnterBackward();
    void foundRowIsNotUnderTheField_data();
    void foundRowIsNotUnderTheField();
    void noMatchColourKeepsTheTextReadable_data();
    void noMatchColourKeepsTheTextReadable();
};

void WindowFindTest::findSelectsMatchesInCollapsedBranches()
{
    QTemporaryDir folder;
    const QString project = testing::WriteDemoProject(folder.path());
    AnsweringDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenProjectFile(project);
    auto* view = form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    view->setFocus();
    QVERIFY(!view->isExpanded(form.Model().index(0, 0, form.Model().index(0, 0)))); // Widget.Core collapsed

    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    auto* find = form.findChild<QLineEdit*>(QStringLiteral("FindBar"));
    QVERIFY(find != nullptr && find->isVisible() && find->hasFocus());
    QTest::keyClicks(find, QStringLiteral("TIMER.c"));
    const auto path = [&] {
        QStringList texts;
        for (QModelIndex index = view->currentIndex(); index.isValid(); index = index.parent())
            texts.prepend(index.data().toString() + "@" + QString::number(index.row()));
        return texts.join('/');
    };
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(path(), QStringLiteral("Demo.veb@0/Widget.Core@0/Widget.Timer@2/timer.c@0"));
    QVERIFY(view->isExpanded(view->currentIndex().parent()));            // its branch was opened
    QCOMPARE(form.windowTitle(), QDir::toNativeSeparators(folder.path() + "/Core/Timer/timer.c")); // the caption follows

    QTest::keyClick(&form, Qt::Key_F3);
    QCOMPARE(path(), QStringLiteral("Demo.veb@0/Widget.Core@0/Widget.Timer@3/timer.c@0"));
    QTest::keyClick(&form, Qt::Key_F3); // round to the first again
    QCOMPARE(path(), QStringLiteral("Demo.veb@0/Widget.Core@0/Widget.Timer@2/timer.c@0"));
    QTest::keyClick(&form, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(path(), QStringLiteral("Demo.veb@0/Widget.Core@0/Widget.Timer@3/timer.c@0"));

    QTest::keyClick(find, Qt::Key_Escape);
    QVERIFY(!find->isVisible());
}

void WindowFindTest::enterGoesForwardShiftEnterBackward_data()
{
    // "widget" is in five texts of the demo project: Widget.Core, widget.c, widget.h and
    // both Widget.Timer nodes; backward and forward differ from any of them.
    QTest::addColumn<QList<int>>("start");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("found");
    QTest::newRow("Enter after widget.c")
        << QList<int>{0, 0, 0} << Qt::KeyboardModifiers() << "Demo.veb@0/Widget.Core@0/widget.h@1";
    QTest::newRow("Shift+Enter before widget.c")
        << QList<int>{0, 0, 0} << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Demo.veb@0/Widget.Core@0";
    QTest::newRow("Shift+Enter before the first node: round to the last")
        << QList<int>{0} << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Demo.veb@0/Widget.Core@0/Widget.Timer@3";
}

void WindowFindTest::enterGoesForwardShiftEnterBackward()
{
    QFETCH(QList<int>, start);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, found);
    QTemporaryDir folder;
    Window w(testing::WriteDemoProject(folder.path()));
    w.Tree()->setCurrentIndex(testing::IndexAt(w.form.Model(), start));
    w.Type(QStringLiteral("widget"));
    QTest::keyClick(w.Field(), Qt::Key_Return, modifiers);
    QCOMPARE(w.Current(), found);
}

void WindowFindTest::foundRowIsNotUnderTheField_data()
{
    // The file found, counted from the last file shown whole before the search (which the
    // field lies over), or from the end of the tree (as low as the view scrolls, so that
    // nothing more can be scrolled up from under the field).
    QTest::addColumn<bool>("fromEnd");
    QTest::addColumn<int>("offset");
    QTest::newRow("shown, under the field") << false << 0;
    QTest::newRow("below the view") << false << 1;
    QTest::newRow("the last but one") << true << -2;
    QTest::newRow("the last") << true << -1;
}

void WindowFindTest::foundRowIsNotUnderTheField()
{
    QFETCH(bool, fromEnd);
    QFETCH(int, offset);
    QTemporaryDir folder;
    constexpr int kFiles = 60;
    Window w(WriteLongProject(folder.path(), kFiles));
    QTreeView* view = w.Tree();
    const QModelIndex files = testing::IndexAt(w.form.Model(), {0, 0});
    view->expand(files);
    int lastShown = 0;
    while (lastShown + 1 < kFiles &&
           view->viewport()->rect().contains(view->visualRect(w.form.Model().index(lastShown + 1, 0, files))))
        ++lastShown;
    QVERIFY(lastShown + 1 < kFiles); // more rows than the view shows
    const QModelIndex target = w.form.Model().index(fromEnd ? kFiles + offset : lastShown + offset, 0, files);

    w.Type(target.data().toString());
    QTest::keyClick(w.Field(), Qt::Key_Return);
    QCOMPARE(view->currentIndex(), target);
    // In the view's coordinates, where the field is placed.
    const QRect row = view->visualRect(target).translated(view->viewport()->pos());
    const QRect field = w.Field()->geometry();
    QVERIFY(w.Field()->isVisible());
    QVERIFY2(view->viewport()->geometry().contains(row),
             qPrintable(QStringLiteral("row at %1..%2").arg(row.top()).arg(row.bottom())));
    QVERIFY2(row.bottom() < field.top() || row.top() > field.bottom(),
             qPrintable(QStringLiteral("row at %1..%2, field at %3..%4")
                            .arg(row.top())
                            .arg(row.bottom())
                            .arg(field.top())
                            .arg(field.bottom())));
}

void WindowFindTest::noMatchColourKeepsTheTextReadable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light desktop") << false;
    QTest::newRow("dark desktop") << true;
}

void WindowFindTest::noMatchColourKeepsTheTextReadable()
{
    QFETCH(bool, dark);
    const QPalette light = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    if (dark)
        QApplication::setPalette(testing::DarkPalette(QColor(0x8a, 0xb4, 0xf8)));
    QTemporaryDir folder;
    Window w(testing::WriteDemoProject(folder.path()));
    w.Type(QStringLiteral("no such name"));
    // The field's background where no text is drawn, left of its clear button.
    const auto background = [&w] {
        return w.Field()->grab().toImage().pixelColor(w.Field()->width() * 3 / 4, w.Field()->height() / 2);
    };
    const QColor usual = background();

    QTest::keyClick(w.Field(), Qt::Key_Return);
    const QColor noMatch = background();
    const QColor text = w.Field()->palette().color(QPalette::Text);
    QVERIFY2(noMatch != usual, qPrintable(noMatch.name()));
    QVERIFY2(testing::ContrastRatio(noMatch, text) >= 4.5, qPrintable(noMatch.name() + " under " + text.name()));
    QCOMPARE(text, QApplication::palette().color(QPalette::Text));

    // Typing in it again takes the colour away.
    QTest::keyClick(w.Field(), Qt::Key_Backspace);
    QCOMPARE(background(), usual);
}

QTEST_MAIN(WindowFindTest)
#include "window_find_test.moc"
