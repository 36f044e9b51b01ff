/*
 * Drives a log pane, LogView, by the events a user causes, such as clicks, drags, keys, menu picks
 * and hovering, and reads back the clipboard, the selection, the scroll bars, drawn pixels or the
 * accessible cells. Pane puts an active, focused view on the screen and turns line numbers into
 * points in its viewport, which most of the tests build on. Those points rest on rows of one
 * height and on a vertical scroll bar that counts rows. The model's row changes are tested on a
 * view that is not shown.
 */
#include "app/log_find_bar.h"
#include "app/log_view.h"
#include "tests/app/app_fixture.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace tarnwick;

namespace {

// A log pane of the main window's size, shown and focused, holding lines.
struct Pane {
    LogView view;

    // The view is shown, active and focused before the lines arrive, so following the end and
    // taking keys work from the first line on.
    explicit Pane(const QStringList& lines)
    {
        view.resize(250, 386);
        // With both bars kept on, neither appears or goes as lines are added, so the room for rows
        // stays the same through a test.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.show();
        view.activateWindow();
        // A constructor cannot hand a failed QVERIFY on to the test, so the run is ended here
        // instead.
        if (!QTest::qWaitForWindowActive(&view))
            qFatal("the pane was never shown");
        view.setFocus();
        Append(lines);
    }

    void Append(const QStringList& lines)
    {
        // Hands the lines over in one AppendLines() call. A text with a line break in it becomes
        // several lines on the way, as LogLines splits it.
        LogLines batch;
        for (const QString& line : lines)
            batch.Append(line.toStdString());
        view.AppendLines(batch);
    }

    // Measured on row 0 and taken to hold for the others. RowsInView() divides by it, so the pane
    // must hold a line before that is called.
    int RowHeight() const { return view.visualRect(view.model()->index(0, 0)).height(); }
    // Counts whole rows: a viewport 370 high with rows of 16 gives 23, and the 2 pixels left over
    // are dropped.
    int RowsInView() const { return view.viewport()->height() / RowHeight(); }
    // The middle of line's row, in the viewport.
    QPoint Row(int line) const
    {
        return {view.viewport()->width() / 2,
                (line - view.verticalScrollBar()->value()) * RowHeight() + RowHeight() / 2};
    }

    void Click(int line, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view.viewport(), button, modifiers, Row(line));
    }

    // Right-clicks line and picks item from the menu that opens, or closes it when item
    // is not there; the items the menu offered, each with "+" when enabled, "-" when not.
    QStringList PickFromMenu(int line, const QString& item)
    {
        QStringList offered;
        // Queued before the menu is asked for: if the menu runs an event loop of its own,
        // sendEvent() below does not return until it closes, and only a timer already waiting can
        // act on it. With no popup open the returned list stays empty.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            QAction* picked = nullptr;
            for (QAction* action : menu->actions()) {
                offered << (action->isEnabled() ? "+" : "-") + action->text();
                if (action->text() == item)
                    picked = action;
            }
            // A menu left open would keep the test waiting or take its next events. Tests that
            // only want the list of items pass an empty item and end up here.
            if (picked == nullptr) {
                menu->close();
                return;
            }
            // Return triggers the active action, so the item is picked the way the keyboard does
            // it rather than by calling the action.
            menu->setActiveAction(picked);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        Click(line, {}, Qt::RightButton);
        // The window system follows a right click with a request for the menu.
        QContextMenuEvent request(QContextMenuEvent::Mouse, Row(line), view.viewport()->mapToGlobal(Row(line)));
        QApplication::sendEvent(view.viewport(), &request);
        // The window is active again once the menu has gone, as it is on a desktop.
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            qFatal("the pane did not come back");
        return offered;
    }
};

QStringList Numbered(int count, const QString& prefix = QStringLiteral("line "))
{
    QStringList lines;
    for (int line = 0; line < count; ++line)
        lines << prefix + QString::number(line);
    return lines;
}

enum class Gesture { Click, ShiftClick, ShiftClickUpwards, Drag, ShiftDown, CtrlA, MenuCopy, MenuSelectAll, Nothing };

} // namespace

// Lets QTest keep the enum in a data column and QFETCH take it out again. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Gesture)

class LogViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills
    // the table for the test of the same name and is not run as a test itself.
    void selectedLinesAreCopiedAsText_data();
    void selectedLinesAreCopiedAsText();
    void menuOffersCopyOnceSomethingIsSelected();
    void linesAreDrawnOnTheirRowsAndTheSelectionHighlighted();
    void followsNewLinesWhileTheLastIsInView();
    void longLinesScrollSidewaysAndShowWholeOnHover();
    void screenReadersAreToldTheLinesInView();
    void linkLinesOpenOnClickEnterAndMenu();
    void linksAreReadableOnLightAndDark();
    void modelAddsRowsAsItShould();
    void findSelectsMatchingLinesRoundAndRound();
    void foundLineIsScrolledIntoView();
};

void LogViewTest::selectedLinesAreCopiedAsText_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QString>("copied");

    QTest::newRow("a click, Ctrl+C") << Gesture::Click << "line 2";
    QTest::newRow("a click and a Shift+click below") << Gesture::ShiftClick << "line 1\nline 2\nline 3";
    QTest::newRow("a click and a Shift+click above") << Gesture::ShiftClickUpwards << "line 1\nline 2\nline 3";
    QTest::newRow("a drag") << Gesture::Drag << "line 1\nline 2\nline 3\nline 4";
    QTest::newRow("a click, Shift+Down twice") << Gesture::ShiftDown << "line 2\nline 3\nline 4";
    QTest::newRow("Ctrl+A") << Gesture::CtrlA << Numbered(6).join('\n');
    QTest::newRow("a right click, Copy") << Gesture::MenuCopy << "line 3";
    QTest::newRow("a right click, Select All, Ctrl+C") << Gesture::MenuSelectAll << Numbered(6).join('\n');
    // Ctrl+C with no selection must leave the clipboard alone, so the text put there beforehand is
    // what remains.
    QTest::newRow("nothing selected") << Gesture::Nothing << "untouched";
}

void LogViewTest::selectedLinesAreCopiedAsText()
{
    QFETCH(Gesture, gesture);
    QFETCH(QString, copied);
    Pane pane(Numbered(6));
    // The clipboard outlives the row, so what the previous row copied is overwritten here.
    // Otherwise a gesture that copied nothing could pass on old text.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));

    switch (gesture) {
    case Gesture::Click:
        pane.Click(2);
        break;
    case Gesture::ShiftClick:
        pane.Click(1);
        pane.Click(3, Qt::ShiftModifier);
        break;
    case Gesture::ShiftClickUpwards:
        pane.Click(3);
        pane.Click(1, Qt::ShiftModifier);
        break;
    case Gesture::Drag:
        QTest::mousePress(pane.view.viewport(), Qt::LeftButton, {}, pane.Row(1));
        // A move during a drag reports no button as changed but the left one as held; without the
        // held button it would be plain hovering. The moves visit the lines in turn, as a hand
        // would.
        for (const int line : {2, 3, 4}) {
            QMouseEvent move(QEvent::MouseMove, pane.Row(line), pane.view.viewport()->mapToGlobal(pane.Row(line)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pane.view.viewport(), &move);
        }
        QTest::mouseRelease(pane.view.viewport(), Qt::LeftButton, {}, pane.Row(4));
        break;
    case Gesture::ShiftDown:
        pane.Click(2);
        QTest::keyClick(&pane.view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&pane.view, Qt::Key_Down, Qt::ShiftModifier);
        break;
    case Gesture::CtrlA:
        QTest::keySequence(&pane.view, QKeySequence::SelectAll);
        break;
    case Gesture::MenuCopy:
        pane.PickFromMenu(3, QStringLiteral("Copy"));
        break;
    case Gesture::MenuSelectAll:
        pane.PickFromMenu(3, QStringLiteral("Select All"));
        break;
    case Gesture::Nothing:
        break;
    }
    // The menu's Copy has to fill the clipboard by itself. A Ctrl+C after it would hide a menu
    // item that did nothing.
    if (gesture != Gesture::MenuCopy)
        QTest::keySequence(&pane.view, QKeySequence::Copy);

    QCOMPARE(QApplication::clipboard()->text(), copied);
}

void LogViewTest::menuOffersCopyOnceSomethingIsSelected()
{
    Pane empty{QStringList()};
    // Both items are listed in an empty pane, but disabled.
    QCOMPARE(empty.PickFromMenu(0, QString()), (QStringList{"-Copy", "-Select All"}));
    Pane pane(Numbered(3));
    // A right click selects the line under it, which Copy then takes.
    QCOMPARE(pane.PickFromMenu(1, QString()), (QStringList{"+Copy", "+Select All"}));
    QCOMPARE(pane.view.Selection(), (std::pair<size_t, size_t>{1, 2}));
    // Inside a selection it leaves the selection as it is.
    pane.Click(0);
    pane.Click(2, Qt::ShiftModifier);
    pane.PickFromMenu(1, QString());
    QCOMPARE(pane.view.Selection(), (std::pair<size_t, size_t>{0, 3}));
}

void LogViewTest::linesAreDrawnOnTheirRowsAndTheSelectionHighlighted()
{
    // Wide letters leave plenty of pixels in the text rows. The selected line is empty so that its
    // row should hold the highlight colour and nothing else. The fourth row lies past the last
    // line and has to stay blank.
    Pane pane({"WWWW", "", "WWWW"});
    pane.Click(1);
    const QImage image = pane.view.viewport()->grab().toImage();
    const QColor base = pane.view.palette().color(QPalette::Base);
    const QColor highlight = pane.view.palette().color(QPalette::Highlight);
    // What each of the first four rows shows: "text", "highlight" or "empty".
    QStringList rows;
    for (int row = 0; row < 4; ++row) {
        int drawn = 0;
        int highlighted = 0;
        int pixels = 0;
        for (int y = row * pane.RowHeight(); y < (row + 1) * pane.RowHeight(); ++y)
            for (int x = 0; x < image.width(); ++x, ++pixels) {
                drawn += image.pixelColor(x, y) != base;
                highlighted += image.pixelColor(x, y) == highlight;
            }
        // The highlight is tested first because a highlighted row differs from the base colour too
        // and would pass for text. One pixel of another colour, such as a focus frame's, is enough
        // to make the row count as "text".
        rows << (highlighted == pixels ? "highlight" : drawn > 0 ? "text" : "empty");
    }
    QCOMPARE(rows, (QStringList{"text", "highlight", "text", "empty"}));
}

void LogViewTest::followsNewLinesWhileTheLastIsInView()
{
    Pane pane(Numbered(10));
    QScrollBar* rows = pane.view.verticalScrollBar();
    pane.Append(Numbered(1000, QStringLiteral("more ")));
    // The last line sits in the bottom row.
    QCOMPARE(rows->maximum(), 1010 - pane.RowsInView());
    QCOMPARE(rows->value(), rows->maximum());

    // Scrolled up to read, the view stays where the user put it...
    rows->setValue(5);
    pane.Append(Numbered(10, QStringLiteral("later ")));
    QCOMPARE(rows->value(), 5);
    // ...and follows again once back at the end.
    rows->setValue(rows->maximum());
    // Setting the bar back to its maximum is all that turns following on again; no other call is
    // needed. The lines now number 10 + 1,000 + 10 + 10.
    pane.Append(Numbered(10, QStringLiteral("last ")));
    QCOMPARE(rows->maximum(), 1030 - pane.RowsInView());
    QCOMPARE(rows->value(), rows->maximum());
}

void LogViewTest::longLinesScrollSidewaysAndShowWholeOnHover()
{
    Pane pane(Numbered(3));
    QScrollBar* sideways = pane.view.horizontalScrollBar();
    QCOMPARE(sideways->maximum(), 0);

    const QString longLine = "Copy /src/" + QString(300, 'x') + ".c";
    // The short line comes last, so the sideways range has to follow the longest line and not the
    // newest.
    pane.Append({longLine, QStringLiteral("short")});
    const int width = pane.view.fontMetrics().horizontalAdvance(longLine);
    // The range must be wide enough to bring the end of the long line into view, and at most the
    // width of the line itself, which leaves room for margins without fixing them.
    QVERIFY2(sideways->maximum() >= width - pane.view.viewport()->width(),
             qPrintable(QString::number(sideways->maximum())));
    QVERIFY(sideways->maximum() <= width);

    // Sending the event directly saves waiting for the hover delay. The long line is row 3, after
    // the three numbered ones.
    QHelpEvent hover(QEvent::ToolTip, pane.Row(3), pane.view.viewport()->mapToGlobal(pane.Row(3)));
    QApplication::sendEvent(pane.view.viewport(), &hover);
    QCOMPARE(QToolTip::text(), longLine);
}

void LogViewTest::screenReadersAreToldTheLinesInView()
{
    Pane pane(Numbered(5000));
    pane.view.verticalScrollBar()->setValue(1234);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&pane.view);
    QVERIFY(list != nullptr);
    QVERIFY(list->tableInterface() != nullptr);
    // Asks the view which row is at the top rather than taking the scroll value for it, so the
    // rows checked below are those a user sees.
    const int first = pane.view.indexAt(QPoint(1, 1)).row();
    QVERIFY2(first >= 1234, qPrintable(QString::number(first)));
    QVERIFY(list->childCount() >= pane.RowsInView());
    // Cells are looked up by their row in the whole log, not by their place on the screen, and
    // must name the text of that very line.
    for (int row = first; row < first + pane.RowsInView(); ++row) {
        QAccessibleInterface* cell = list->tableInterface()->cellAt(row, 0);
        QVERIFY2(cell != nullptr, qPrintable(QString::number(row)));
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("line %1").arg(row));
        QVERIFY(!cell->state().invisible);
    }
}

void LogViewTest::linksAreReadableOnLightAndDark()
{
    const QPalette before = QGuiApplication::palette();
    // The palette belongs to the whole application. The guard puts it back even when a QVERIFY2
    // below returns early, so later tests do not inherit it.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    // Link colours a desktop may well have that would be too faint on the pane as they are.
    QPalette light = before;
    // Against white this blue reaches a contrast of only about 2.4 to 1, so the pane cannot use it
    // as it is and pass.
    light.setColor(QPalette::Link, QColor(0x66, 0xaa, 0xff));
    for (const QPalette& palette : {light, testing::DarkPalette(QColor(0, 0, 0xff))}) {
        QApplication::setPalette(palette);
        Pane pane(Numbered(2));
        pane.view.AppendLink("Copy done: 1 copied", QStringLiteral("Show it…"), [] {});
        // Clears the selection and moves the current row to 0, so that the link in row 2 is drawn
        // in its own colour on the plain base.
        pane.view.clearSelection();
        pane.view.setCurrentIndex(pane.view.model()->index(0, 0));
        const QImage image = pane.view.viewport()->grab().toImage();
        const QColor base = pane.view.palette().color(QPalette::Base);
        // A row can be wider than the viewport; cutting it to the image keeps pixelColor() within
        // range.
        const QRect row = pane.view.visualRect(pane.view.model()->index(2, 0)).intersected(image.rect());
        // The strongest pixel of the line: its underline and the cores of its letters.
        double strongest = 1;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                strongest = std::max(strongest, testing::ContrastRatio(image.pixelColor(x, y), base));
        // WCAG asks for 4.5 to 1 for normal text at level AA. The search starts from 1, the ratio
        // of a colour to itself.
        QVERIFY2(strongest >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                                  .arg(palette.color(QPalette::Link).name(), base.name())
                                                  .arg(strongest)));
    }
}

void LogViewTest::linkLinesOpenOnClickEnterAndMenu()
{
    Pane pane(Numbered(3));
    int opened = 0;
    pane.view.AppendLink("Copy done: 1 copied", QStringLiteral("Show it…"), [&] { ++opened; });
    pane.Append({QStringLiteral("after")});
    QVERIFY(pane.view.model()->index(3, 0).data(LogModel::kLinkRole).toBool());
    QVERIFY(!pane.view.model()->index(2, 0).data(LogModel::kLinkRole).toBool());

    pane.Click(2); // not a link
    QCOMPARE(opened, 0);
    pane.Click(3);
    QCOMPARE(opened, 1);
    pane.Click(3, Qt::ShiftModifier); // extends the selection rather
    QCOMPARE(opened, 1);
    pane.Click(3);
    QTest::keyClick(&pane.view, Qt::Key_Return);
    // One more from the plain click and one from Return, which acts on the line that click made
    // current.
    QCOMPARE(opened, 3);
    // The menu offers the last link from any line.
    QCOMPARE(pane.PickFromMenu(0, QStringLiteral("Show it…")).value(0), QStringLiteral("+Show it…"));
    QCOMPARE(opened, 4);
    // A line without a link gives false and runs nothing, so the count stays at 4.
    QVERIFY(!pane.view.OpenLink(0));
    QCOMPARE(opened, 4);
}

void LogViewTest::modelAddsRowsAsItShould()
{
    LogView view;
    // Watches the model's signals through all the appends below and reports a broken rule of Qt's
    // models as a test failure. It must be created before the first line is added.
    QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.AppendLine("one");
    view.AppendLine("two\nthree");
    LogLines batch;
    batch.Append("four");
    batch.Append("five");
    view.AppendLines(batch);
    view.AppendLines(LogLines());
    // One row, then two from the text with a break, two from the batch and none from the empty
    // batch.
    QCOMPARE(view.model()->rowCount(), 5);
    QCOMPARE(view.model()->index(2, 0).data().toString(), QStringLiteral("three"));
    QCOMPARE(view.Text(), QStringLiteral("one\ntwo\nthree\nfour\nfive"));
}

void LogViewTest::findSelectsMatchingLinesRoundAndRound()
{
    Pane pane({"alpha", "Beta one", "gamma", "the BETA two", "delta"});
    QTest::keyClick(&pane.view, Qt::Key_F, Qt::ControlModifier);
    QLineEdit& field = pane.view.FindBar();
    QVERIFY(field.isVisible() && field.hasFocus());
    QTest::keyClicks(&field, QStringLiteral("beta"));
    // Each key, and the line selected after it.
    const QList<std::pair<QKeyCombination, size_t>> steps{
        {Qt::Key_Return, 1},
        {Qt::Key_Return, 3},
        {Qt::Key_Return, 1}, // round from the end
        {Qt::SHIFT | Qt::Key_Return, 3},
        {Qt::Key_F3, 1},
        {Qt::SHIFT | Qt::Key_F3, 3},
    };
    // Four of the six steps go round an end: forward from 3 to 1, back from 1 to 3, then F3 and
    // Shift+F3 do the same again from where the last step stopped. The keys go to the field, which
    // must keep the focus between finds.
    for (const auto& [key, line] : steps) {
        QTest::keyClick(&field, key.key(), key.keyboardModifiers());
        QCOMPARE(pane.view.Selection(), (std::pair<size_t, size_t>{line, line + 1}));
    }
    QTest::keyClick(&field, Qt::Key_Escape);
    QVERIFY(!field.isVisible());
    QVERIFY(pane.view.hasFocus());
    // F3 in the log repeats the last find with the field closed.
    QTest::keyClick(&pane.view, Qt::Key_F3);
    // The find goes on from the selected line, 3, and so comes round to 1; Shift+F3 then goes back
    // round to 3.
    QCOMPARE(pane.view.Selection(), (std::pair<size_t, size_t>{1, 2}));
    QTest::keyClick(&pane.view, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(pane.view.Selection(), (std::pair<size_t, size_t>{3, 4}));

    // Nothing found leaves the selection.
    QTest::keyClick(&pane.view, Qt::Key_F, Qt::ControlModifier);
    // Whether these keys replace the old "beta" or are added to it, no line matches.
    QTest::keyClicks(&field, QStringLiteral("zzz"));
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(pane.view.Selection(), (std::pair<size_t, size_t>{3, 4}));
}

void LogViewTest::foundLineIsScrolledIntoView()
{
    Pane pane(Numbered(20000));
    // The pane has followed its lines to the end, so it is taken back to the top to make the find
    // scroll a long way.
    pane.view.verticalScrollBar()->setValue(0);
    QTest::keyClick(&pane.view, Qt::Key_F, Qt::ControlModifier);
    // Of the 20,000 lines only one holds this number, and the capitals again need a find that
    // ignores case.
    QTest::keyClicks(&pane.view.FindBar(), QStringLiteral("LINE 12345"));
    QTest::keyClick(&pane.view.FindBar(), Qt::Key_Return);
    QCOMPARE(pane.view.Selection(), (std::pair<size_t, size_t>{12345, 12346}));
    // A row out of view would have a rectangle above or below the viewport, which is what the two
    // checks rule out. The field's top is not in the viewport's coordinates; taking off the
    // viewport's y makes it comparable with the row's bottom.
    const QRect row = pane.view.visualRect(pane.view.model()->index(12345, 0));
    QVERIFY(row.top() >= 0);
    // Clear of the field too.
    QVERIFY(row.bottom() < pane.view.FindBar().geometry().top() - pane.view.viewport()->y());
}

// Supplies main() with a QApplication and runs the slots. The .moc file is included because a
// class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(LogViewTest)
#include "log_view_test.moc"
