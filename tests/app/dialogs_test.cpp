#include "app/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace tarnwick;

namespace {

// The row of the chooser's folder list that shows name in the folder it shows.
QModelIndex Row(const QAbstractItemView& list, const QString& name)
{
    const QAbstractItemModel& model = *list.model();
    for (int row = 0; row < model.rowCount(list.rootIndex()); ++row) {
        const QModelIndex index = model.index(row, 0, list.rootIndex());
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// Runs ask, a question that shows a modal dialog, and answers that dialog with answer
// once it is up. Whatever answer leaves undecided, the dialog is cancelled after it, so
// that a failing answer cannot leave the test waiting.
template <class Dialog, class Ask>
auto Answered(Ask ask, std::function<void(Dialog&)> answer)
{
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        answered = true;
        answer(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    auto result = ask();
    if (!answered)
        qWarning("the dialog was not shown");
    return result;
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void chooserTakesTheFolderTheUserChose_data();
    void chooserTakesTheFolderTheUserChose();
    void messagesCarryTheirIcon_data();
    void messagesCarryTheirIcon();

private:
    std::unique_ptr<QTemporaryDir> home_;
};

void DialogsTest::init()
{
    // The chooser opens on the home folder: a fresh one for each case.
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(home_->path()).mkpath(QStringLiteral("alpha/inner")));
    QVERIFY(QDir(home_->path()).mkpath(QStringLiteral("beta")));
    qputenv("HOME", QFile::encodeName(home_->path()));
}

void DialogsTest::chooserTakesTheFolderTheUserChose_data()
{
    // Done in the home folder before Choose is pressed: a double click on a folder, a
    // click on one, a path typed; and what Choose gives, empty when the chooser stays open.
    QTest::addColumn<QString>("enter");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("chosen");
    const QString none;
    QTest::newRow("nothing done: stays open") << none << none << none << none;
    QTest::newRow("went into a folder") << QStringLiteral("alpha") << none << none << QStringLiteral("alpha");
    QTest::newRow("selected a folder") << none << QStringLiteral("beta") << none << QStringLiteral("beta");
    QTest::newRow("went in and selected one there")
        << QStringLiteral("alpha") << QStringLiteral("inner") << none << QStringLiteral("alpha/inner");
    QTest::newRow("typed a path") << none << none << QStringLiteral("alpha/inner") << QStringLiteral("alpha/inner");
}

void DialogsTest::chooserTakesTheFolderTheUserChose()
{
    QFETCH(QString, enter);
    QFETCH(QString, select);
    QFETCH(QString, type);
    QFETCH(QString, chosen);
#ifdef _WIN32
    QSKIP("The chooser opens on the user's profile folder, which Windows tells from the login, not from a "
          "variable a test could point at a folder of its own");
#endif
    bool openAfterChoose = false;
    Dialogs dialogs;
    const std::optional<QString> answer = Answered<FolderChooser>(
        [&] { return dialogs.ChooseFolder(nullptr); },
        [&](FolderChooser& chooser) {
            QVERIFY(QTest::qWaitForWindowActive(&chooser));
            QCOMPARE(QDir(chooser.directory()).canonicalPath(), QDir(home_->path()).canonicalPath());
            QVERIFY(!chooser.findChild<QToolButton*>(QStringLiteral("newFolderButton"))->isVisible());
            // The folders in detail, as the chooser opens.
            auto* list = chooser.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
            QVERIFY(list != nullptr && list->isVisible());
            // The list fills from the file system model's own thread.
            const auto shown = [list](const QString& name) {
                return QTest::qWaitFor([&] { return list->visualRect(Row(*list, name)).isValid(); });
            };
            if (!enter.isEmpty()) {
                QVERIFY2(shown(enter), qPrintable(enter));
                // Through the window, which makes the press, release and second press of
                // a real double click.
                const QPoint at = list->viewport()->mapTo(&chooser, list->visualRect(Row(*list, enter)).center());
                QTest::mouseDClick(chooser.windowHandle(), Qt::LeftButton, {}, at);
                QTRY_COMPARE(chooser.directory().dirName(), enter);
            }
            if (!select.isEmpty()) {
                QVERIFY2(shown(select), qPrintable(select));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(Row(*list, select)).center());
            }
            if (!type.isEmpty()) {
                auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QTest::mouseClick(name, Qt::LeftButton);
                QVERIFY(name->hasFocus());
                QTest::keyClicks(name, type);
            }
            auto* buttons = chooser.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* choose = buttons->button(QDialogButtonBox::Open);
            QCOMPARE(choose->text(), QStringLiteral("&Choose"));
            QVERIFY(choose->isEnabled());
            QTest::mouseClick(choose, Qt::LeftButton);
            openAfterChoose = chooser.isVisible();
        });
    QCOMPARE(openAfterChoose, chosen.isEmpty());
    if (chosen.isEmpty())
        QCOMPARE(answer, std::nullopt);
    else
        QCOMPARE(answer.value_or(QString()), home_->filePath(chosen));
}

void DialogsTest::messagesCarryTheirIcon_data()
{
    QTest::addColumn<bool>("warning");
    QTest::newRow("ShowError") << false;
    QTest::newRow("ShowWarning") << true;
}

void DialogsTest::messagesCarryTheirIcon()
{
    QFETCH(bool, warning);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Dialogs dialogs;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QWidget* parent = nullptr;
    Answered<QMessageBox>(
        [&] {
            if (warning)
                dialogs.ShowWarning(&window, QStringLiteral("3 names matched no node"));
            else
                dialogs.ShowError(&window, QStringLiteral("cannot read x"));
            return 0;
        },
        [&](QMessageBox& box) {
            icon = box.icon();
            text = box.text();
            parent = box.parentWidget();
        });
    QCOMPARE(icon, warning ? QMessageBox::Warning : QMessageBox::Critical);
    QCOMPARE(text, warning ? QStringLiteral("3 names matched no node") : QStringLiteral("cannot read x"));
    QCOMPARE(parent, &window);
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
