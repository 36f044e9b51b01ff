/*
 * Checks the keyboard handling of the main form: Tab and Shift+Tab move out of the log without
 * changing its text, and Enter clicks the focused push button exactly once, while Enter with Ctrl
 * or Alt, or outside a button, clicks none. Tests of the real form show and activate it, set the
 * focus, and only then start counting clicks and send the key. The remaining tests use a window of
 * plain buttons that is never shown, handed to PressButtonsOnEnter, and deliver key events
 * straight to a button. Results are read from signal counts, the focus widget, the log text and
 * the answers left in the scripted dialogs.
 */
#include "app/form_keys.h"
#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

// The main window, shown and active, so that keys go where the focus is.
struct Window {
    // Declared before form, which is constructed with it; members are destroyed in reverse order,
    // so it also outlives the form.
    AnsweringDialogs dialogs;
    TForm1 form{dialogs};

    QWidget* Find(const QString& name) const { return form.findChild<QWidget*>(name); }
    QWidget* Log() const { return Find(QStringLiteral("Memo1")); }

    // Must run before Focus: QApplication::focusWidget() reports a widget only once its window is
    // active.
    void Show()
    {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

    // Gives name the focus, as a click or the Tab key would.
    void Focus(const QString& name)
    {
        QWidget* widget = Find(name);
        // Stops here on a misspelt name, before the pointer is used, and prints the name that was
        // not found.
        QVERIFY2(widget != nullptr, qPrintable(name));
        widget->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), widget);
    }
};

// The three buttons' clicks, counted apart.
struct Clicks {
    // The spies watch buttons owned by the form, so a Clicks is declared after its Window. Only
    // clicks made after its construction are counted.
    QSignalSpy open;
    QSignalSpy copy;
    QSignalSpy about;

    explicit Clicks(const Window& w)
        : open(w.form.findChild<QPushButton*>(QStringLiteral("Button1")), &QPushButton::clicked),
          copy(w.form.findChild<QPushButton*>(QStringLiteral("Button2")), &QPushButton::clicked),
          about(w.form.findChild<QPushButton*>(QStringLiteral("Button3")), &QPushButton::clicked)
    {}

    // The order open, copy, about is the one the expected lists use: {0, 1, 0} is one click on
    // Button2 and none elsewhere.
    QList<int> Counts() const { return {int(open.count()), int(copy.count()), int(about.count())}; }
};

// A plain window holding buttons, one of them inside a group box and one that presses
// itself on Enter as a dialog's buttons do, and a button of another window.
struct PlainWindow {
    // The widgets created with new below belong to their parents and are deleted with window or
    // other.
    QWidget window;
    QPushButton* top = new QPushButton(QStringLiteral("Top"), &window);
    QGroupBox* group = new QGroupBox(QStringLiteral("Group"), &window);
    QPushButton* inner = new QPushButton(QStringLiteral("Inner"), group);
    QPushButton* autoDefault = new QPushButton(QStringLiteral("AutoDefault"), &window);
    QWidget other;
    QPushButton* outside = new QPushButton(QStringLiteral("Outside"), &other);

    PlainWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(top);
        layout->addWidget(group);
        layout->addWidget(autoDefault);
        // Outside a QDialog a push button is not auto-default unless told so. Once it is,
        // QPushButton clicks itself on Enter, so this button would show a press handled twice.
        autoDefault->setAutoDefault(true);
        // Only window is passed. outside sits below other and so shows what Enter does to a button
        // that was not covered.
        PressButtonsOnEnter(window);
    }
};

// Delivers one event synchronously to widget, whatever has the focus and without the window being
// shown. Press and release are separate calls, so a test can look at the button in between or mark
// a press as auto-repeated.
void SendKey(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class WindowKeysTest : public QObject {
    Q_OBJECT

private slots:
    void tabLeavesTheLog_data();
    void tabLeavesTheLog();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterElsewherePressesNoButton_data();
    void enterElsewherePressesNoButton();
    void everyButtonBelowTheWindowAnswersEnter_data();
    void everyButtonBelowTheWindowAnswersEnter();
    void heldEnterPressesOnce();
    void otherKeysReachTheButton();
};

void WindowKeysTest::tabLeavesTheLog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("focus"); // the widget that has it afterwards

    // The log is the last stop of the tab order: Tab wraps round to the tree.
    QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << "TreeView1";
    // Going backwards is tried in both forms, as Key_Backtab and as Key_Tab with Shift; each must
    // end on the same button.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Button3";
    QTest::newRow("Tab with Shift") << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Button3";
}

void WindowKeysTest::tabLeavesTheLog()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, focus);
    Window w;
    w.Show();
    w.Focus(QStringLiteral("Memo1"));

    QTest::keyClick(w.Log(), Qt::Key(key), modifiers);

    QCOMPARE(QApplication::focusWidget(), w.Find(focus));
    // The text is still the initial one, so the key moved the focus and typed no tab character.
    QCOMPARE(w.form.LogText(), QStringLiteral("Log"));

    // And back again the other way.
    const bool forward = key == Qt::Key_Tab && modifiers == Qt::NoModifier;
    // Sent to whichever widget now has the focus. The "Tab" row is on TreeView1 and goes back with
    // Shift+Backtab; the two Shift rows are on Button3 and go on with a plain Tab.
    QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Backtab : Qt::Key_Tab,
                    forward ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), w.Log());
    QCOMPARE(w.form.LogText(), QStringLiteral("Log"));
}

void WindowKeysTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QList<int>>("clicks"); // open, copy, about

    // Three buttons with three keys each give nine rows.
    const QList<std::pair<QString, QList<int>>> buttons{
        {"Button1", {1, 0, 0}}, {"Button2", {0, 1, 0}}, {"Button3", {0, 0, 1}}};
    for (const auto& [button, clicks] : buttons) {
        QTest::addRow("Return on %s", qPrintable(button))
            << button << int(Qt::Key_Return) << Qt::KeyboardModifiers() << clicks;
        QTest::addRow("Enter on %s", qPrintable(button))
            << button << int(Qt::Key_Enter) << Qt::KeyboardModifiers() << clicks;
        // Keypad Enter carries KeypadModifier, so it must count as unmodified, unlike the Ctrl and
        // Alt rows of the next test.
        QTest::addRow("keypad Enter on %s", qPrintable(button))
            << button << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << clicks;
    }
}

void WindowKeysTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QList<int>, clicks);
    Window w;
    QDialog aboutBox;
    w.form.SetAboutBox(&aboutBox);
    // Both questions get one empty answer whichever button is tested, so a queue runs empty only
    // if its question was asked. On Button2, folders ends up empty while projectFiles keeps its
    // entry.
    w.dialogs.projectFiles.push_back(std::nullopt);
    w.dialogs.folders.push_back(std::nullopt);
    w.Show();
    w.Focus(button);
    Clicks spies(w);

    QTest::keyClick(w.Find(button), Qt::Key(key), modifiers);

    QCOMPARE(spies.Counts(), clicks);
    // The press ran the button's own handler, once: the question it asks was answered.
    QCOMPARE(w.dialogs.projectFiles.empty(), clicks[0] == 1);
    QCOMPARE(w.dialogs.folders.empty(), clicks[1] == 1);
    QCOMPARE(int(w.dialogs.shownModally.size()), clicks[2]);
    QCOMPARE(w.dialogs.unexpectedQuestions, 0);
    QCOMPARE(QApplication::focusWidget(), w.Find(button));
}

void WindowKeysTest::enterElsewherePressesNoButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("log"); // the log's text afterwards

    QTest::newRow("Return in the log") << "Memo1" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << "Log";
    QTest::newRow("Return in the tree") << "TreeView1" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << "Log";
    // Here the focus is on a button, so it is the modifier alone that must keep Enter from
    // clicking.
    QTest::newRow("Ctrl+Return on a button")
        << "Button1" << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << "Log";
    QTest::newRow("Alt+Enter on a button")
        << "Button2" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::AltModifier) << "Log";
}

void WindowKeysTest::enterElsewherePressesNoButton()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, log);
    Window w;
    w.Show();
    w.Focus(focus);
    Clicks spies(w);

    QTest::keyClick(w.Find(focus), Qt::Key(key), modifiers);

    QCOMPARE(spies.Counts(), (QList<int>{0, 0, 0}));
    QCOMPARE(w.form.LogText(), log);
    QCOMPARE(w.dialogs.unexpectedQuestions, 0);
}

void WindowKeysTest::everyButtonBelowTheWindowAnswersEnter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("pressed");

    QTest::newRow("button of the window") << "Top" << true;
    QTest::newRow("button inside a group box") << "Inner" << true;
    QTest::newRow("button that presses itself on Enter, once") << "AutoDefault" << true;
    QTest::newRow("button of another window") << "Outside" << false;
}

void WindowKeysTest::everyButtonBelowTheWindowAnswersEnter()
{
    QFETCH(QString, button);
    QFETCH(bool, pressed);
    PlainWindow plain;
    QPushButton* target = nullptr;
    // The rows name a button by its text because the widgets are created anew for each row, after
    // the table has been filled.
    for (QPushButton* candidate : {plain.top, plain.inner, plain.autoDefault, plain.outside}) {
        if (candidate->text() == button)
            target = candidate;
    }
    QVERIFY(target != nullptr);
    QSignalSpy clicks(target, &QPushButton::clicked);

    // Both halves of the keystroke are sent, so a click raised on either is counted; AutoDefault
    // would reach 2 if its own handling ran as well.
    SendKey(target, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    SendKey(target, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);

    QCOMPARE(clicks.count(), pressed ? 1 : 0);
}

void WindowKeysTest::heldEnterPressesOnce()
{
    PlainWindow plain;
    QSignalSpy clicks(plain.top, &QPushButton::clicked);

    SendKey(plain.top, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Three auto-repeated presses follow the real one with no release between them, as when the
    // key is held: four presses, one click.
    for (int repeat = 0; repeat < 3; ++repeat)
        SendKey(plain.top, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, true);
    SendKey(plain.top, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);

    QCOMPARE(clicks.count(), 1);
}

void WindowKeysTest::otherKeysReachTheButton()
{
    PlainWindow plain;
    QSignalSpy clicks(plain.top, &QPushButton::clicked);

    // The space bar goes on working as Qt has it: down on the press, a click on release.
    SendKey(plain.top, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // The click count alone would not show this half: the press must reach the button and push it
    // down without clicking yet.
    QVERIFY(plain.top->isDown());
    QCOMPARE(clicks.count(), 0);
    SendKey(plain.top, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCOMPARE(clicks.count(), 1);
}

// QTEST_MAIN supplies main() with the QApplication that widgets need. The .moc include below it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(WindowKeysTest)
#include "window_keys_test.moc"
