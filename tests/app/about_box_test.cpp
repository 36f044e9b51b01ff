/*
 * Holds the About box to its texts, pixel layout, ways of closing, link and colours on a dark
 * palette. Every test builds its own Windows, so recorded addresses and window state do not carry
 * over; the application palette is the one thing shared, and the dark test puts it back. The
 * functions ending in _data supply the rows that the test of the same name fetches by column name.
 */
#include "app/about.h"
#include "app/about_settings.h"
#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

// The two windows as the program makes them: the main window first, then the box.
struct Windows {
    // Members are built in this order and destroyed in reverse, so dialogs is there before both
    // windows that are handed it and outlives them.
    AnsweringDialogs dialogs;
    TForm1 Form1{dialogs};
    TAboutBox AboutBox{Form1, dialogs};

    template <class Control = QLabel>
    Control* Find(const char* name) const
    {
        // Searches all descendants by object name and type, and gives null when none fits both.
        return AboutBox.findChild<Control*>(QLatin1String(name));
    }

    void Show()
    {
        AboutBox.show();
        // A failure here is recorded but returns from Show alone, so the calling test runs on.
        QVERIFY(QTest::qWaitForWindowExposed(&AboutBox));
    }
};

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheMajorVersionOfItsOwnProgram();
    void isLaidOutInPixels_data();
    void isLaidOutInPixels();
    void looksAsLaidOut();
    void closes_data();
    void closes();
    void homePageLinkOpensTheBrowserAndStaysOpen();
    void linkIsReadableOnADarkDesktop_data();
    void linkIsReadableOnADarkDesktop();
};

void AboutBoxTest::showsTheMajorVersionOfItsOwnProgram()
{
    Windows w;
    // The project version is 1.0.0.0.
    QCOMPARE(w.Form1.GetBuildInfo(), QStringLiteral("1"));
    QCOMPARE(w.Find("Version")->text(), QStringLiteral("Version: 1"));
    QCOMPARE(w.Find("ProductName")->text(), QStringLiteral("Tarnwick Analyser"));
    QCOMPARE(w.Find("Comments")->text(), QString::fromUtf8(about::kCreditText));
    QCOMPARE(w.Find("Label1")->text(), QString::fromUtf8(about::kHomePageText));

    // Showing the box again shows the same, worked out once.
    w.Show();
    // Closed first, so that the second Show really shows the box anew instead of finding it
    // already visible.
    w.AboutBox.close();
    w.Show();
    QCOMPARE(w.Find("Version")->text(), QStringLiteral("Version: 1"));
}

void AboutBoxTest::isLaidOutInPixels_data()
{
    // Positions are relative to the parent named in "inside", not to the box: ProgramIcon at (8,
    // 8) in Panel1, itself at (8, 8), lies at (16, 16) plus any window-independent offset of zero.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size"); // empty: sized to its text

    QTest::newRow("Panel1") << "Panel1"
                            << "TAboutBox" << QPoint(8, 8) << QSize(281, 142);
    QTest::newRow("ProgramIcon") << "ProgramIcon"
                                 << "Panel1" << QPoint(8, 8) << QSize(65, 66);
    QTest::newRow("ProductName") << "ProductName"
                                 << "Panel1" << QPoint(88, 16) << QSize();
    QTest::newRow("Version") << "Version"
                             << "Panel1" << QPoint(88, 43) << QSize();
    QTest::newRow("Comments") << "Comments"
                              << "Panel1" << QPoint(88, 77) << QSize();
    QTest::newRow("Label1") << "Label1"
                            << "Panel1" << QPoint(88, 104) << QSize();
    QTest::newRow("OKButton") << "OKButton"
                              << "TAboutBox" << QPoint(118, 163) << QSize(75, 25);
}

void AboutBoxTest::isLaidOutInPixels()
{
    QFETCH(QString, name);
    QFETCH(QString, inside);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    Windows w;
    w.Show();
    // The search reaches any depth, so the parent is compared separately; a control moved out of
    // its panel would still be found.
    auto* control = w.AboutBox.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), inside);
    QCOMPARE(control->pos(), position);
    // QSize() is invalid and so counts as empty. Such a label must be as wide as its text asks; a
    // word-wrapped one has no single natural width and is left out.
    if (!size.isEmpty())
        QCOMPARE(control->size(), size);
    else if (auto* label = qobject_cast<QLabel*>(control); label && !label->wordWrap())
        QCOMPARE(control->width(), label->sizeHint().width());
}

void AboutBoxTest::looksAsLaidOut()
{
    Windows w;
    w.Show();
    QCOMPARE(w.AboutBox.windowTitle(), QStringLiteral("About"));
    QCOMPARE(w.AboutBox.size(), QSize(298, 196));
    // Equal minimum and maximum sizes are what keeps the user from resizing the box.
    QCOMPARE(w.AboutBox.minimumSize(), w.AboutBox.maximumSize());
    QVERIFY(!(w.AboutBox.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.AboutBox.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.AboutBox.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!w.AboutBox.windowIcon().isNull());
    // The frame, title bar included, is centred in the part of the screen that task bars and the
    // like leave free.
    QCOMPARE(w.AboutBox.frameGeometry().center(), w.AboutBox.screen()->availableGeometry().center());

    auto* picture = w.Find("ProgramIcon");
    // The picture is 130 by 139 pixels and its label 65 by 66, so without scaling only a part of
    // it would show.
    QVERIFY(picture->hasScaledContents());
    QCOMPARE(picture->pixmap().size(), QSize(130, 139));

    auto* panel = w.Find<QFrame>("Panel1");
    QCOMPARE(panel->frameShadow(), QFrame::Sunken);

    auto* link = w.Find("Label1");
    QVERIFY(link->font().underline());
    QCOMPARE(link->palette().color(link->foregroundRole()), QColor(Qt::blue));

    auto* comments = w.Find("Comments");
    QVERIFY(comments->wordWrap());
    // The credit is shown whole, inside the panel's margin, and clear of the link below.
    QVERIFY(comments->height() >= comments->heightForWidth(comments->width()));
    // QRect::right() is left + width - 1: for the panel, 281 wide, it is 280, so the credit may
    // reach x = 272 at most.
    QVERIFY(comments->geometry().right() <= panel->rect().right() - 8);
    // Under Wine the stand-in for the system's font is taller, and leaves three pixels.
#ifdef _WIN32
    const int clearance = 3;
#else
    const int clearance = 4;
#endif
    // bottom() is the last row the credit covers. With the link at y = 104 and a clearance of 4,
    // it may be 99 at most, which leaves rows 100 to 103 free.
    QVERIFY2(comments->geometry().bottom() + clearance < link->geometry().top(),
             qPrintable(QStringLiteral("credit ends at %1, link starts at %2")
                            .arg(comments->geometry().bottom())
                            .arg(link->geometry().top())));

    auto* ok = w.Find<QPushButton>("OKButton");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    // With a single button there is no other that Enter could press.
    QCOMPARE(w.AboutBox.findChildren<QPushButton*>().size(), 1);
}

void AboutBoxTest::closes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Return") << "Return";
    QTest::newRow("OK clicked") << "OK";
}

void AboutBoxTest::closes()
{
    QFETCH(QString, how);
    Windows w;
    w.Show();
    // The keys go to the box itself, not to the button, so they test the dialog's own handling.
    // Key_Enter is the keypad's key and Key_Return the main one.
    if (how == "OK")
        QTest::mouseClick(w.Find<QPushButton>("OKButton"), Qt::LeftButton);
    else
        QTest::keyClick(&w.AboutBox, how == "Enter" ? Qt::Key_Enter : Qt::Key_Return);
    QVERIFY(!w.AboutBox.isVisible());
    // Accepted tells a press of OK from a box that was merely dismissed, which would give
    // Rejected.
    QCOMPARE(w.AboutBox.result(), int(QDialog::Accepted));
}

void AboutBoxTest::homePageLinkOpensTheBrowserAndStaysOpen()
{
    Windows w;
    w.Show();
    QTest::mouseClick(w.Find("Label1"), Qt::LeftButton);
    // Comparing whole lists checks the number of openings along with the address.
    QCOMPARE(w.dialogs.openedUrls, QList<QUrl>{QUrl(QString::fromUtf8(about::kHomePageAddress))});
    QVERIFY(w.AboutBox.isVisible());

    // A click elsewhere in the box opens nothing.
    QTest::mouseClick(w.Find("ProductName"), Qt::LeftButton);
    QCOMPARE(w.dialogs.openedUrls.size(), 1);
}

void AboutBoxTest::linkIsReadableOnADarkDesktop_data()
{
    QTest::addColumn<QColor>("link");    // the dark palette's
    QTest::addColumn<bool>("madeLater"); // the palette changed while the box is there
    QTest::addColumn<bool>("keptAsIs");
    // Pure blue on the 0x30 grey has a contrast of about 1.5, far under 4.5, so the box must draw
    // another colour. The light link below reaches about 6.3 and has to stay untouched.
    QTest::newRow("default blue link") << QColor(Qt::blue) << false << false;
    QTest::newRow("default blue link, dark desktop switched to") << QColor(Qt::blue) << true << false;
    QTest::newRow("the desktop's own light link") << QColor(0x8a, 0xb4, 0xf8) << false << true;
}

void AboutBoxTest::linkIsReadableOnADarkDesktop()
{
    QFETCH(QColor, link);
    QFETCH(bool, madeLater);
    QFETCH(bool, keptAsIs);
    const QPalette light = QApplication::palette();
    // The palette belongs to the whole application. The guard restores it even when a failed check
    // returns early, so the next row starts from the light one.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    if (!madeLater)
        QApplication::setPalette(testing::DarkPalette(link));
    // Built after the palette change in one case and before it in the other: the first tests the
    // colour chosen at construction, the second the reaction to a change.
    Windows w;
    if (madeLater)
        QApplication::setPalette(testing::DarkPalette(link));
    w.Show();

    auto* label = w.Find("Label1");
    const QColor drawn = label->palette().color(label->foregroundRole());
    const QColor background = w.AboutBox.palette().color(QPalette::Window);
    // Makes sure that the dark palette reached the box; otherwise the contrast below would be
    // measured against some other background.
    QCOMPARE(background, QColor(0x30, 0x30, 0x30));
    QVERIFY2(testing::ContrastRatio(drawn, background) >= 4.5, qPrintable(drawn.name()));
    if (keptAsIs)
        QCOMPARE(drawn, link);
    // And the text is drawn in it: the underline at least.
    const QImage picture = label->grab().toImage();
    // Counts exact matches only, since smoothed glyph edges blend with the background. One pixel
    // is enough.
    int inLinkColour = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            inLinkColour += picture.pixelColor(x, y) == drawn;
    QVERIFY(inLinkColour > 0);
}

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
