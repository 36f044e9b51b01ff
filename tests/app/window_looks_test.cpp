#include "app/testing/check_box_geometry.h"
#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

using RowPath = QList<int>;

struct Window {
    AnsweringDialogs dialogs;
    TForm1 form{dialogs};

    QTreeView* Tree() const { return form.findChild<QTreeView*>(QStringLiteral("TreeView1")); }

    void Show()
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    void Open(const QString& project)
    {
        dialogs.projectFiles.push_back(project);
        form.Button1Click();
        QCOMPARE(dialogs.errors, QStringList());
    }

    QModelIndex Index(const RowPath& rows) const { return testing::IndexAt(form.Model(), rows); }

    // Lets the view lay out its rows and then show or hide its scroll bars: it does each
    // once back in the event loop, the second after the first.
    static void Settle()
    {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    // Where the view draws index's text, and whether it shows all of it there rather than
    // cutting it short with an ellipsis.
    QRect TextRect(const QModelIndex& index) const
    {
        QTreeView* view = Tree();
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        option.widget = view;
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = index.data().toString();
        option.font = view->font();
        option.fontMetrics = QFontMetrics(view->font());
        const QRect text = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
        // The margins QCommonStyle leaves either side of an item's text.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        return text.adjusted(margin, 0, -margin, 0);
    }

    bool ShownWhole(const QModelIndex& index) const
    {
        return TextRect(index).width() >= Tree()->fontMetrics().horizontalAdvance(index.data().toString());
    }
};

// A project with one component whose files sit below it in the given order.
QString WriteWideProject(const QString& folder, const QByteArray& component, const QList<QByteArray>& files)
{
    testing::WriteFile(folder + "/Wide.veb", "[PROJECT]\r\n[FILES]\r\n\"Wide.cif\" = \"1\"\r\n");
    QByteArray text =
        "<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = \"Src\"\r\nREFNAME = \"" + component + "\"\r\n[FILES]\r\n";
    for (const QByteArray& file : files) {
        text += "\"" + file + "\"\r\n";
        testing::WriteFile(folder + "/Src/" + QString::fromLatin1(file), "int x;\n");
    }
    testing::WriteFile(folder + "/Wide.cif", text + "<ENDCOMPONENT>\r\n");
    return folder + "/Wide.veb";
}

QList<QByteArray> ShortFiles(int count)
{
    QList<QByteArray> files;
    for (int file = 0; file < count; ++file)
        files << QByteArray::number(100 + file) + ".c";
    return files;
}

const QByteArray kLongFile = QByteArray(120, 'f') + ".c";
const QByteArray kLongComponent = "Wide." + QByteArray(120, 'C');

} // namespace

class WindowLooksTest : public QObject {
    Q_OBJECT

private slots:
    void operationTitleSitsOnItsFrame();
    void checkBoxesStandApart();
    void checkBoxOutlinesStandOutOnLightAndDark();
    void longNamesScrollSideways_data();
    void longNamesScrollSideways();
    void longNameBelowTheViewWidensItWhenScrolledTo();
    void focusedPaneIsFramed_data();
    void focusedPaneIsFramed();
};

void WindowLooksTest::operationTitleSitsOnItsFrame()
{
    Window w;
    w.Show();
    auto* box = w.form.findChild<QGroupBox*>(QStringLiteral("GroupBox2"));
    QVERIFY(box != nullptr);
    // The option QGroupBox paints itself with.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
    const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);

    // The top line runs through the title...
    QVERIFY2(title.top() < frame.top() && frame.top() < title.bottom(),
             qPrintable(
                 QStringLiteral("title %1..%2, frame from %3").arg(title.top()).arg(title.bottom()).arg(frame.top())));
    // ...and is drawn there, beside the title.
    const QImage image = box->grab().toImage();
    const QColor background = box->palette().color(QPalette::Window);
    int drawn = 0;
    for (int x = frame.left(); x < title.left(); ++x)
        drawn += image.pixelColor(x, frame.top()) != background;
    QVERIFY2(drawn > 0, "no frame line left of the title");

    // The buttons, at their places in pixels, lie inside the frame and below the title.
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
        QVERIFY2(frame.adjusted(1, 1, -1, -1).contains(button->geometry()), qPrintable(button->objectName()));
        QVERIFY2(button->geometry().top() > title.bottom(), qPrintable(button->objectName()));
    }
}

void WindowLooksTest::checkBoxesStandApart()
{
    QTemporaryDir folder;
    Window w;
    w.Show();
    w.Open(testing::WriteDemoProject(folder.path()));
    QTreeView* view = w.Tree();
    view->expandAll();

    QRect above;
    int rows = 0;
    for (QModelIndex index = w.Index({0}); index.isValid(); index = view->indexBelow(index), ++rows) {
        const QRect box = testing::CheckBoxRect(*view, index);
        const QRect row = view->visualRect(index);
        QVERIFY(row.contains(box));
        QVERIFY2(row.height() >= box.height() + 3, qPrintable(index.data().toString()));
        if (above.isNull()) {
            // The first box clears the view's border.
            QVERIFY2(box.top() >= 1, qPrintable(QString::number(box.top())));
        } else {
            QVERIFY2(box.top() - above.bottom() - 1 >= 3, qPrintable(index.data().toString()));
        }
        above = box;
    }
    QCOMPARE(rows, 8);
}

void WindowLooksTest::checkBoxOutlinesStandOutOnLightAndDark()
{
    const QPalette light = QGuiApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    QTemporaryDir folder;
    Window w;
    w.Show();
    w.Open(testing::WriteDemoProject(folder.path()));
    QTreeView* view = w.Tree();
    view->expandAll();
    for (const QPalette& palette : {light, testing::DarkPalette(Qt::cyan)}) {
        QApplication::setPalette(palette);
        Window::Settle();
        const QImage image = view->viewport()->grab().toImage();
        const QColor base = view->palette().color(QPalette::Base);
        for (QModelIndex index = w.Index({0}); index.isValid(); index = view->indexBelow(index)) {
            const QRect box = testing::CheckBoxRect(*view, index);
            const QPoint centre = box.center();
            // From the box's middle outwards, every way out crosses an edge that stands
            // out from the background as a control's edge needs (3 to 1), within a pixel
            // or two of where the style says the box ends.
            const auto crossesEdge = [&](QPoint from, QPoint step) {
                for (QPoint at = from; box.adjusted(-2, -2, 2, 2).contains(at); at += step)
                    if (testing::ContrastRatio(image.pixelColor(at), base) >= 3)
                        return true;
                return false;
            };
            int unenclosed = 0;
            for (int offset = -box.height() / 4; offset <= box.height() / 4; ++offset) {
                unenclosed += !crossesEdge(QPoint(box.left() + 2, centre.y() + offset), QPoint(-1, 0));
                unenclosed += !crossesEdge(QPoint(box.right() - 2, centre.y() + offset), QPoint(1, 0));
                unenclosed += !crossesEdge(QPoint(centre.x() + offset, box.top() + 2), QPoint(0, -1));
                unenclosed += !crossesEdge(QPoint(centre.x() + offset, box.bottom() - 2), QPoint(0, 1));
            }
            QVERIFY2(unenclosed == 0, qPrintable(QStringLiteral("%1 on %2: %3 ways out of the box cross no edge")
                                                     .arg(index.data().toString(), base.name())
                                                     .arg(unenclosed)));
        }
    }
}

void WindowLooksTest::longNamesScrollSideways_data()
{
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<bool>("expand"); // the component
    QTest::addColumn<bool>("scrolls");

    QTest::newRow("short names") << QByteArray("Wide.Core") << ShortFiles(3) << true << false;
    QTest::newRow("long component name") << kLongComponent << ShortFiles(3) << false << true;
    QTest::newRow("long file name") << QByteArray("Wide.Core") << (ShortFiles(3) << kLongFile) << true << true;
    QTest::newRow("long file name under a collapsed component")
        << QByteArray("Wide.Core") << (ShortFiles(3) << kLongFile) << false << false;
}

void WindowLooksTest::longNamesScrollSideways()
{
    QFETCH(QByteArray, component);
    QFETCH(QList<QByteArray>, files);
    QFETCH(bool, expand);
    QFETCH(bool, scrolls);
    QTemporaryDir folder;
    Window w;
    w.Show();
    w.Open(WriteWideProject(folder.path(), component, files));
    QTreeView* view = w.Tree();
    if (expand)
        view->expand(w.Index({0, 0}));
    w.Settle();

    QCOMPARE(view->horizontalScrollBar()->isVisible(), scrolls);
    QVERIFY(view->columnWidth(0) >= view->viewport()->width());
    if (!scrolls)
        QCOMPARE(view->columnWidth(0), view->viewport()->width());
    // Every row on screen shows its whole name.
    for (QModelIndex index = w.Index({0}); index.isValid(); index = view->indexBelow(index))
        QVERIFY2(w.ShownWhole(index), qPrintable(index.data().toString()));

    // Scrolled to the end, the end of the longest name is in view.
    if (scrolls) {
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        const QModelIndex longest =
            component == kLongComponent ? w.Index({0, 0}) : w.Index({0, 0, int(files.size()) - 1});
        const QRect text = w.TextRect(longest);
        QVERIFY2(text.left() + view->fontMetrics().horizontalAdvance(longest.data().toString()) <=
                     view->viewport()->width(),
                 qPrintable(QString::number(text.left())));
    }
}

void WindowLooksTest::longNameBelowTheViewWidensItWhenScrolledTo()
{
    QTemporaryDir folder;
    Window w;
    w.Show();
    w.Open(WriteWideProject(folder.path(), "Wide.Core", ShortFiles(60) << kLongFile));
    QTreeView* view = w.Tree();
    view->expand(w.Index({0, 0}));
    w.Settle();
    const QModelIndex longest = w.Index({0, 0, 60});
    QVERIFY(view->visualRect(longest).top() > view->viewport()->height());
    // Rows off screen are not measured: there is nothing to scroll to yet.
    QVERIFY(!view->horizontalScrollBar()->isVisible());

    view->scrollToBottom();
    w.Settle();
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(longest)));
    QVERIFY(view->horizontalScrollBar()->isVisible());
    QVERIFY(w.ShownWhole(longest));

    // Scrolled back up, the width stays, so that the view does not jump sideways; also
    // when the rows are laid out afresh there.
    view->scrollToTop();
    w.Settle();
    QVERIFY(view->horizontalScrollBar()->isVisible());
    view->doItemsLayout();
    w.Settle();
    QVERIFY(view->horizontalScrollBar()->isVisible());

    // Collapsed, the long row is gone, and so is the scroll bar.
    view->collapse(w.Index({0, 0}));
    w.Settle();
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    QCOMPARE(view->columnWidth(0), view->viewport()->width());
}

void WindowLooksTest::focusedPaneIsFramed_data()
{
    QTest::addColumn<QString>("pane");
    QTest::newRow("the tree") << "TreeView1";
    QTest::newRow("the log") << "Memo1";
}

void WindowLooksTest::focusedPaneIsFramed()
{
    QFETCH(QString, pane);
    Window w;
    w.Show();
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    auto* widget = w.form.findChild<QWidget*>(pane);
    const QRect laidOut = widget->geometry();
    const QColor highlight = widget->palette().color(QPalette::Highlight);
    // The pane's left and top edges, each at its middle, as the window shows them.
    const auto edges = [&] {
        const QImage window = w.form.grab().toImage();
        QList<QColor> colours;
        for (const QPoint& at : {QPoint(0, widget->height() / 2), QPoint(1, widget->height() / 2),
                                 QPoint(widget->width() / 2, 0), QPoint(widget->width() / 2, 1)})
            colours << window.pixelColor(widget->mapTo(&w.form, at));
        return colours;
    };

    widget->setFocus(Qt::TabFocusReason);
    QVERIFY(widget->hasFocus());
    QCOMPARE(edges(), QList<QColor>(4, highlight));

    w.form.findChild<QWidget*>(QStringLiteral("Button1"))->setFocus(Qt::TabFocusReason);
    for (const QColor& edge : edges())
        QVERIFY2(edge != highlight, qPrintable(edge.name()));
    QCOMPARE(widget->geometry(), laidOut);
}

QTEST_MAIN(WindowLooksTest)
#include "window_looks_test.moc"
