/*
 * Drives the copy preview through a real window and compares what it announces with what a copy
 * then does to the log, the caption and the disk. A Window opens a project and checks its tree;
 * its Preview queues a destination, presses the tree's shortcut and installs a handler that works
 * the modal dialog from inside. The handler takes a snapshot of the list and the counts, lets the
 * test act on the dialog, then copies or closes. Answers and handlers have to be in place before
 * the action that needs them, because the dialogs are answered while that action is still running.
 * The last test needs no window and works the outcome list on its own.
 */
#include "app/copy_outcome_dialog.h"
#include "app/copy_outcome_list.h"
#include "app/log_view.h"
#include "app/unit1.h"
#include "copy/copy_plan.h"
#include "copy/outcome_counts.h"
#include "copy_situations.h"
#include "platform/file_system.h"
#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

// A project open in a window, every node checked.
struct Window {
    // Declared before form, which is constructed with a reference to it; members are destroyed in
    // reverse order, so it also outlives the form.
    AnsweringDialogs dialogs;
    TForm1 form{dialogs};

    explicit Window(const QString& project)
    {
        // Shown and exposed before anything else, because later steps send keys to its widgets and
        // click at places in its log.
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("the window was never shown");
        dialogs.projectFiles.push_back(project);
        form.Button1Click();
        // Checks the project and everything below it. The click is a toggle: a second one on the
        // same row clears the checks again, which the test of left-behind files relies on.
        form.TreeView1Click(form.Model().index(0, 0));
        // The look for missing files ends with a line in the log.
        QTRY_VERIFY(form.Marks().Done());
    }

    QStringList LogLines() const { return form.LogText().split('\n'); }
    LogView& Log() const { return *form.findChild<LogView*>(QStringLiteral("Memo1")); }

    // What the preview showed of the files, as text; with copy, Copy is pressed.
    struct Shown {
        // Stays false when no preview came up, for example after its progress window was
        // cancelled.
        bool shown = false;
        std::vector<PlannedCopy> files;
        QMap<QString, QString> counts; // by the command line's word
    };
    // Opens the preview for destination and returns once it has been closed. The snapshot is taken
    // before first runs, so what first changes in the dialog, such as ticking a box, does not show
    // in the result.
    Shown Preview(const QString& destination, bool copy, const std::function<void(QDialog&)>& first = {})
    {
        Shown seen;
        dialogs.folders.push_back(destination);
        dialogs.answerModal = [&](QDialog& dialog) {
            auto* preview = qobject_cast<CopyOutcomeDialog*>(&dialog);
            // Inside the lambda a failed QVERIFY returns from the lambda alone, so with any other
            // dialog seen.shown stays false and the caller's own check fails as well.
            QVERIFY(preview != nullptr && preview->CopyButton() != nullptr);
            seen.shown = true;
            seen.files = preview->List().Files();
            // The outcome's word follows the six characters of the prefix: a label named count-new
            // fills the entry "new".
            for (const QLabel* label : preview->findChildren<QLabel*>())
                if (label->objectName().startsWith(QStringLiteral("count-")))
                    seen.counts[label->objectName().mid(6)] = label->text();
            if (first)
                first(dialog);
            // reject() would replace an Accepted result, so it is skipped when first has already
            // pressed Copy.
            if (copy)
                preview->CopyButton()->click();
            else if (dialog.result() != QDialog::Accepted) // first may have pressed Copy
                dialog.reject();
        };
        // The tree's shortcut for its menu's Preview copy….
        auto* tree = form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
        tree->setFocus();
        // The dialog is answered within this key press, so seen is complete when it returns. The
        // handler refers to locals of this call and has to be cleared before they go.
        QTest::keyClick(tree, Qt::Key_P, Qt::ControlModifier);
        dialogs.answerModal = nullptr;
        return seen;
    }

    // The files listed by the dialog a link of the log opens; nothing when none opens.
    std::optional<std::vector<PlannedCopy>> ListOpenedBy(const std::function<void()>& act)
    {
        // Empty unless a dialog came up, which keeps "no dialog" apart from a dialog with an empty
        // list.
        std::optional<std::vector<PlannedCopy>> listed;
        dialogs.answerModal = [&](QDialog& dialog) {
            if (auto* notCopied = qobject_cast<CopyOutcomeDialog*>(&dialog); notCopied != nullptr)
                listed = notCopied->List().Files();
        };
        act();
        dialogs.answerModal = nullptr;
        return listed;
    }
};

// One line per file with its action, paths and reason. Comparing these texts also compares the
// order of the files, and a failed comparison prints readable rows.
QString Text(const std::vector<PlannedCopy>& files)
{
    QStringList lines;
    for (const PlannedCopy& file : files)
        lines << QStringLiteral("%1 %2 -> %3: %4")
                     .arg(QString::fromLatin1(ActionName(file.action)), QString::fromStdString(file.source),
                          QString::fromStdString(file.target), QString::fromStdString(file.reason));
    return lines.join('\n');
}

// Searches the top-level widgets, since the window hands out no pointer to its progress dialog
// here. A QProgressDialog can exist for a while before it is shown, hence the test for visibility;
// null when none is showing.
QProgressDialog* ProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress != nullptr && progress->isVisible())
            return progress;
    return nullptr;
}

} // namespace

class WindowPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void previewAndCopyAgree_data();
    void previewAndCopyAgree();
    void copyButtonCopiesAsCopyToDoes();
    void summaryLineListsExactlyTheFilesNotCopied();
    void cancelledPreviewShowsNothing();
    void unwritableDestinationLeadsThePreviewAndIsLogged();
    void failedRowsNameTheirSide();
    void newerTargetIsFlaggedAndKeptOnRequest_data();
    void newerTargetIsFlaggedAndKeptOnRequest();
    void leftBehindFilesAreRemovedOnlyWhenChosen_data();
    void leftBehindFilesAreRemovedOnlyWhenChosen();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void listFiltersByOutcomeAndTextAndCopiesWhatItShows();
};

void WindowPreviewTest::previewAndCopyAgree_data()
{
    QTest::addColumn<int>("situation");
    // The table carries the index and not the situation itself, so that type need not be known to
    // Qt's meta-type system.
    for (size_t i = 0; i < test::kSituations.size(); ++i)
        QTest::newRow(test::kSituations[i].name) << static_cast<int>(i);
}

// The preview's files that would not be copied are the very ones the copy then fails or
// refuses, for the same reasons, and its counts add up to the copy's.
void WindowPreviewTest::previewAndCopyAgree()
{
#ifdef _WIN32
    QSKIP("the situations make symbolic links");
#endif
    QFETCH(int, situation);
    const test::Situation& s = test::kSituations[static_cast<size_t>(situation)];
    test::TempFolder folder;
    // The files have to exist before the window opens the project among them.
    s.make(folder);
    Window w(QString::fromStdString(folder.text() + s.project));
    const qsizetype before = w.LogLines().size();

    const Window::Shown preview = w.Preview(QString::fromStdString(test::Below(folder, s.destination)), true);
    QVERIFY(preview.shown);
    QVERIFY(w.dialogs.errors.isEmpty());

    // Kept in the preview's order, because the comparison with the copy's own list at the end
    // depends on order too.
    std::vector<PlannedCopy> notToCopy;
    for (const PlannedCopy& file : preview.files)
        if (file.action == PlannedAction::Missing || file.action == PlannedAction::Refused ||
            file.action == PlannedAction::Failed)
            notToCopy.push_back(file);
    // An outcome without a label gives an empty string, which toInt turns into 0.
    const auto count = [&](const char* word) { return preview.counts.value(word).toInt(); };
    const QStringList lines = w.LogLines().mid(before);
    // The log has a line a node, the counts a file each: a file reached through two
    // nodes is logged twice and counted once.
    QVERIFY(lines.filter(QRegularExpression("^Copy .+ to ")).size() >=
            count("new") + count("overwrite") + count("same") + count("outside"));
    QVERIFY(lines.filter(QRegularExpression("^Error in coping ")).size() >=
            count("missing") + count("refused") + count("failed"));
    // Rebuilds the counts from the labels so that the expected ending of the summary comes from
    // OutcomeCountsText, without spelling its wording again here.
    OutcomeCounts previewed;
    for (size_t action = 0; action < kPlannedActions; ++action)
        previewed.files[action] = static_cast<size_t>(count(ActionName(static_cast<PlannedAction>(action))));
    // The copy may have changed what the marks find, whose line then follows the summary.
    const qsizetype summary = lines.lastIndexOf(QRegularExpression(QStringLiteral("Copy done.*")));
    QVERIFY2(summary >= 0 && lines.size() - summary <= 2, qPrintable(lines.join('\n')));
    // Only the end is compared, because the beginning differs between a copy that took everything
    // and one that left files out.
    QVERIFY2(lines[summary].endsWith(QStringLiteral(": ") + QString::fromStdString(OutcomeCountsText(previewed))),
             qPrintable(lines[summary]));
    const std::optional<std::vector<PlannedCopy>> notCopied =
        w.ListOpenedBy([&] { w.Log().OpenLink(static_cast<size_t>(before + summary)); });
    // With nothing left out the summary is no link, so no dialog may open at all.
    if (notToCopy.empty()) {
        QVERIFY(!notCopied);
    } else {
        QVERIFY(notCopied);
        QCOMPARE(Text(*notCopied), Text(notToCopy));
    }
}

// Copy in the preview is "Copy To ..." once its folder is chosen: the same log lines and
// the same caption.
void WindowPreviewTest::copyButtonCopiesAsCopyToDoes()
{
    QTemporaryDir folder;
    QTemporaryDir destination;
    Window w(testing::WriteDemoProject(folder.path()));
    // Removed after the window's first look has ended, so the marks do not know of it until the
    // preview makes them look again.
    QFile::remove(folder.path() + "/Core/Widget/widget.h");
    // A caption no copy would set, so the comparison below shows that the copy changed it.
    w.form.setWindowTitle(QStringLiteral("before"));

    qsizetype before = w.LogLines().size();
    QVERIFY(w.Preview(destination.path(), true).shown);
    // The file gone since the open is told once, by the marks' look that the preview
    // started: before the copy's lines or after them, as that look ends.
    QTRY_VERIFY(w.form.Marks().Done());
    QStringList fromPreview = w.LogLines().mid(before);
    // removeAll returns how many lines it took out, so this both checks that the file was told
    // once and drops that line, which the Copy To run below does not repeat.
    QCOMPARE(fromPreview.removeAll(QStringLiteral("1 source missing")), 1);
    const QString captionFromPreview = w.form.windowTitle();

    // The second copy has to meet the same empty folder as the first. With the files already there
    // its outcomes, and so its log lines, could differ.
    QVERIFY(QDir(destination.path()).removeRecursively() && QDir().mkpath(destination.path()));
    w.form.setWindowTitle(QStringLiteral("before"));
    before = w.LogLines().size();
    w.dialogs.folders.push_back(destination.path());
    w.form.Button2Click();
    const QStringList fromCopyTo = w.LogLines().mid(before);

    QCOMPARE(fromPreview, fromCopyTo);
    QVERIFY(fromCopyTo.size() > 8); // eight files, a reason, the summary
    QCOMPARE(captionFromPreview, w.form.windowTitle());
    QCOMPARE(captionFromPreview, QDir::toNativeSeparators(destination.path() + "/"));

    // Closed instead, the preview copies nothing and leaves the caption; Enter in its
    // filter neither copies nor closes.
    before = w.LogLines().size();
    // The dialog is shown here because a key needs a visible target, and because it must still be
    // visible afterwards to prove that Enter did not close it.
    const auto enterInFilter = [](QDialog& dialog) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("textFilter")), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
    };
    // The folder does not exist yet, so merely creating it would be noticed, even without a file
    // copied into it.
    QVERIFY(w.Preview(destination.path() + "/elsewhere", false, enterInFilter).shown);
    QCOMPARE(w.LogLines().size(), before);
    QVERIFY(!QDir(destination.path() + "/elsewhere").exists());
    QCOMPARE(w.form.windowTitle(), QDir::toNativeSeparators(destination.path() + "/"));
}

void WindowPreviewTest::summaryLineListsExactlyTheFilesNotCopied()
{
    QTemporaryDir folder;
    QTemporaryDir destination;
    Window w(testing::WriteDemoProject(folder.path()));
    const QString project = folder.path();
    QFile::remove(project + "/Core/Widget/widget.h");
    // Lets the marks report the removed file before the copy starts; a report arriving later could
    // take the summary's place as the last line.
    w.form.Marks().LookAgain();
    QTRY_VERIFY(w.form.Marks().Done());
    // A folder that is not empty stands where timer.c should be written, so the file cannot
    // replace it and fails.
    QVERIFY(QDir().mkpath(destination.path() + "/Core/Timer/timer.c/in-the-way"));
    w.dialogs.folders.push_back(destination.path());
    w.form.Button2Click();
    const QString summary = w.LogLines().last();
    QVERIFY2(summary.startsWith(QStringLiteral("Copy done, but some files were not copied")), qPrintable(summary));

    const std::string dest = destination.path().toStdString() + "/";
    const std::string from = project.toStdString() + "/";
    const std::string widget = "Core/Widget/widget.h";
    const std::string timer = "Core/Timer/timer.c";
    // The lambda is called on the spot, so listed is the dialog's content and not a function.
    const auto listed = [&] {
        // Enter on the summary line, reached with End.
        LogView& log = w.Log();
        log.setFocus();
        return w.ListOpenedBy([&] {
            QTest::keyClick(&log, Qt::Key_End);
            QTest::keyClick(&log, Qt::Key_Return);
        });
    }();
    QVERIFY(listed);
    // timer.c is behind two nodes, and fails at each.
    const auto native = [](const std::string& path) { return QDir::toNativeSeparators(QString::fromStdString(path)); };
    // The missing row is expected whole, with its reason. The failed row is matched only up to its
    // reason, whose wording is left open.
    const QString expected = QStringLiteral("missing %1 -> %2: %3\n")
                                 .arg(native(from + widget), native(dest + widget),
                                      QString::fromStdString(ErrorText(kErrorNotFound))) +
                             QStringLiteral("failed %1 -> %2: ").arg(native(from + timer), native(dest + timer));
    const QString text = Text(*listed);
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    // One row for widget.h and two for timer.c, one for each node; the next line checks that those
    // two are alike.
    QCOMPARE(listed->size(), size_t{3});
    QCOMPARE(Text({(*listed)[1]}), Text({(*listed)[2]}));

    // A click on the line opens the same list; on the line above, nothing.
    LogView& log = w.Log();
    log.scrollToBottom();
    const int last = log.model()->rowCount() - 1;
    // Where the view puts the line, whatever the style scrolls by.
    const auto clickAt = [&](int line) {
        // visualRect is in the viewport's coordinates, so the click goes to the viewport and not
        // to the log widget around it.
        const QRect rect = log.visualRect(log.model()->index(line, 0));
        return w.ListOpenedBy(
            [&] { QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, QPoint(20, rect.center().y())); });
    };
    const auto clicked = clickAt(last);
    QVERIFY(clicked);
    QCOMPARE(Text(*clicked), text);
    QVERIFY(!clickAt(last - 1));

    // A copy that copies everything has a plain summary line.
    QVERIFY(QDir(destination.path() + "/Core/Timer").removeRecursively());
    testing::WriteFile(project + "/Core/Widget/widget.h", "back");
    w.form.Marks().LookAgain();
    QTRY_VERIFY(w.form.Marks().Done());
    w.dialogs.folders.push_back(destination.path());
    w.form.Button2Click();
    QVERIFY(w.LogLines().last().startsWith(QStringLiteral("Copy done: ")));
    // The plain summary is the last line but leads nowhere, so activating it must open nothing.
    QVERIFY(!w.ListOpenedBy([&] { w.Log().OpenLink(w.Log().Lines().Size() - 1); }));
}

void WindowPreviewTest::unwritableDestinationLeadsThePreviewAndIsLogged()
{
    QTemporaryDir folder;
    QTemporaryDir destination;
    Window w(testing::WriteDemoProject(folder.path()));
    // Below a file: nothing can be made there, by root either.
    testing::WriteFile(destination.path() + "/a-file", "in the way");
    // The path runs through a regular file, so no folder can be created there whatever the
    // permissions are.
    const QString chosen = destination.path() + "/a-file/out";
    QString first;
    // Starts as true, so the test also fails if the handler never gets to read the button.
    bool copyEnabled = true;
    const Window::Shown shown = w.Preview(chosen, false, [&](QDialog& dialog) {
        // The first item of the layout is the topmost thing in the dialog, so this checks the
        // place of the warning as well as its presence.
        first = dialog.layout()->itemAt(0)->widget()->objectName();
        copyEnabled = qobject_cast<CopyOutcomeDialog*>(&dialog)->CopyButton()->isEnabled();
    });
    QVERIFY(shown.shown);
    QCOMPARE(first, QStringLiteral("destinationProblem"));
    QVERIFY(!copyEnabled);

    // Copy To there says so in a box, and the log keeps it too.
    const qsizetype before = w.LogLines().size();
    w.dialogs.folders.push_back(chosen);
    w.form.Button2Click();
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY(w.dialogs.errors.front().startsWith(QStringLiteral("The destination cannot be written: ")));
    // The comparison is between whole lists: the log gained exactly one line, the text of the box,
    // and nothing of a copy that was begun.
    QCOMPARE(w.LogLines().mid(before), w.dialogs.errors);
}

void WindowPreviewTest::failedRowsNameTheirSide()
{
    QTemporaryDir folder;
    QTemporaryDir destination;
    Window w(testing::WriteDemoProject(folder.path()));
    // widget.h fails on its source's side, a folder where the file should be; timer.c on
    // its target's, a folder in the way that holds something.
    QFile::remove(folder.path() + "/Core/Widget/widget.h");
    // widget.h still exists as a name but is now a folder, so it counts as failed and not as
    // missing.
    QVERIFY(QDir().mkpath(folder.path() + "/Core/Widget/widget.h"));
    QVERIFY(QDir().mkpath(destination.path() + "/Core/Timer/timer.c/in-the-way"));
    QMap<QString, QString> reasons; // by the source's file name
    w.Preview(destination.path(), false, [&](QDialog& dialog) {
        // The rows are read while the dialog is open, from column 0 for the outcome, 1 for the
        // source and 3 for the reason.
        const QAbstractItemModel* list = dialog.findChild<QTreeView*>()->model();
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->index(row, 0).data().toString() == QStringLiteral("failed"))
                reasons[QFileInfo(list->index(row, 1).data().toString()).fileName()] =
                    list->index(row, 3).data().toString();
    });
    // QMap returns its keys sorted, so the expected order does not depend on the order of the
    // rows. Any other failed file would add a key and break the comparison.
    QCOMPARE(reasons.keys(), (QStringList{"timer.c", "widget.h"}));
    QVERIFY2(reasons["widget.h"].startsWith(QStringLiteral("source: ")), qPrintable(reasons["widget.h"]));
    QVERIFY2(reasons["timer.c"].startsWith(QStringLiteral("target: ")), qPrintable(reasons["timer.c"]));
}

void WindowPreviewTest::newerTargetIsFlaggedAndKeptOnRequest_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("overwritten, as a copy does") << false;
    QTest::newRow("kept, as asked") << true;
}

void WindowPreviewTest::newerTargetIsFlaggedAndKeptOnRequest()
{
    QFETCH(bool, keep);
    QTemporaryDir folder;
    QTemporaryDir destination;
    Window w(testing::WriteDemoProject(folder.path()));
    w.dialogs.folders.push_back(destination.path());
    // This first copy puts the files in place, so that the preview later finds a widget.c to
    // overwrite.
    w.form.Button2Click();
    // widget.c edited in the export since: longer, and a minute newer than its source.
    const QString edited = destination.path() + "/Core/Widget/widget.c";
    testing::WriteFile(edited, "/* tuned on the bench */\n");
    QFile file(edited);
    // setFileTime needs an open file. ReadWrite keeps the text just written, where WriteOnly alone
    // would empty the file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The time is counted from the source's own and not from the clock, so the target is newer by
    // exactly 60 seconds however fast the test runs.
    QVERIFY(file.setFileTime(QFileInfo(folder.path() + "/Core/Widget/widget.c").lastModified().addSecs(60),
                             QFileDevice::FileModificationTime));
    file.close();

    QString reason;
    bool offered = false;
    // Copy is pressed after this handler returns, so the box is set by the time the copy reads the
    // choice.
    const Window::Shown shown = w.Preview(destination.path(), true, [&](QDialog& dialog) {
        const QAbstractItemModel* list = dialog.findChild<QTreeView*>()->model();
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->index(row, 1).data().toString().endsWith(QStringLiteral("widget.c")))
                reason = list->index(row, 0).data().toString() + ": " + list->index(row, 3).data().toString();
        if (auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("keepNewer"))) {
            offered = !box->isChecked(); // off unless asked
            box->setChecked(keep);
        }
    });
    QVERIFY(shown.shown);
    QCOMPARE(reason, QStringLiteral("overwrite: the target is newer than its source"));
    QVERIFY(offered);
    QFile copied(edited);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    // One comparison serves both rows: the edited text must still be there when keep is true and
    // must be gone when it is false.
    QCOMPARE(copied.readAll() == "/* tuned on the bench */\n", keep);
    QCOMPARE(w.form.LogText().contains(QStringLiteral("Kept ")), keep);
}

void WindowPreviewTest::leftBehindFilesAreRemovedOnlyWhenChosen_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("left, as a copy does") << false;
    QTest::newRow("to the trash, as chosen") << true;
}

// Files an earlier copy wrote that are no longer checked show as remove rows; only the choice in the preview removes
// them.
void WindowPreviewTest::leftBehindFilesAreRemovedOnlyWhenChosen()
{
    QFETCH(bool, remove);
    QTemporaryDir folder;
    QTemporaryDir destination;
    Window w(testing::WriteDemoProject(folder.path()));
    w.dialogs.folders.push_back(destination.path());
    w.form.Button2Click();
    const QString timer = destination.path() + "/Core/Timer/timer.c";
    QVERIFY(QFile::exists(timer));
    // The project was checked when the window opened, so this second click clears it, and
    // everything the first copy wrote is now left behind.
    w.form.TreeView1Click(w.form.Model().index(0, 0)); // nothing checked now

    int removeRows = 0;
    bool offered = false;
    const Window::Shown shown = w.Preview(destination.path(), true, [&](QDialog& dialog) {
        const QAbstractItemModel* list = dialog.findChild<QTreeView*>()->model();
        // The comparison adds 1 for each remove row and 0 for any other.
        for (int row = 0; row < list->rowCount(); ++row)
            removeRows += list->index(row, 0).data().toString() == QStringLiteral("remove");
        if (auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("removeLeftBehind"))) {
            offered = !box->isChecked(); // off unless asked
            box->setChecked(remove);
        }
    });
    QVERIFY(shown.shown);
    QCOMPARE(removeRows, 6); // the project file, the two component files and the three sources, timer.c once
    QCOMPARE(shown.counts.value(QStringLiteral("remove")), QStringLiteral("6"));
    QVERIFY(offered);
    // The file has to be gone when removal was chosen and still be there when it was not, so the
    // default is shown to delete nothing.
    QCOMPARE(QFile::exists(timer), !remove);
    QCOMPARE(w.form.LogText().contains(QStringLiteral("Removed ")), remove);
}

void WindowPreviewTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("copied");
    QTest::newRow("Copy") << "Copy" << true;
    QTest::newRow("Close") << "Close" << false;
}

void WindowPreviewTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(bool, copied);
    QTemporaryDir folder;
    QTemporaryDir destination;
    Window w(testing::WriteDemoProject(folder.path()));
    bool closed = false;
    // Passes false for copy so that Preview does not press Copy itself; whatever gets copied comes
    // from the Enter key sent here.
    w.Preview(destination.path(), false, [&](QDialog& dialog) {
        dialog.show();
        for (QPushButton* each : dialog.findChildren<QPushButton*>())
            if (each->text().remove('&') == button) {
                each->setFocus();
                QTest::keyClick(each, Qt::Key_Return);
            }
        // Read before Preview can reject the dialog on its own. Close leaves a hidden dialog with
        // result 0, while Copy leaves a result other than 0, so either sign counts.
        closed = !dialog.isVisible() || dialog.result() != 0;
    });
    QVERIFY(closed);
    // The disk decides: widget.c is there after Copy and absent after Close.
    QCOMPARE(QFile::exists(destination.path() + "/Core/Widget/widget.c"), copied);
}

void WindowPreviewTest::cancelledPreviewShowsNothing()
{
    QTemporaryDir folder;
    QTemporaryDir destination;
    Window w(testing::WriteDemoProject(folder.path()));
    // Atomic because the timer sets it on the window's thread while the hook waits on another. If
    // the hook ran on the window's thread, its loop would keep the timer from ever firing.
    std::atomic<bool> release{false};
    // Holds the work at its first progress report, so that there is still something to cancel when
    // the progress window appears.
    w.form.SetCopyHookForTests([&](const CopyProgress&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    bool progressShown = false;
    // Started before the preview, because Preview does not return until the work has ended. The
    // 900 ms leave the progress window time to come up.
    QTimer::singleShot(900, [&] {
        QProgressDialog* progress = ProgressWindow();
        progressShown = progress != nullptr;
        // Escape cancels a QProgressDialog. It is sent before release is set, so the request is
        // already there when the work goes on.
        if (progress != nullptr)
            QTest::keyClick(progress, Qt::Key_Escape);
        // Set even when no progress window was found; otherwise the hook would wait forever and
        // the test would hang instead of failing.
        release = true;
    });
    const QStringList before = w.LogLines();
    w.form.setWindowTitle(QStringLiteral("before"));
    // Copy was asked for with true, yet the handler never ran, so the checks below must find the
    // log, the caption and the destination untouched.
    QVERIFY(!w.Preview(destination.path(), true).shown);
    QVERIFY(progressShown);
    QCOMPARE(w.LogLines(), before);
    QCOMPARE(w.form.windowTitle(), QStringLiteral("before"));
    QVERIFY(QDir(destination.path()).isEmpty());
    // The window must accept input again after the cancel.
    QVERIFY(w.form.isEnabled());
}

void WindowPreviewTest::listFiltersByOutcomeAndTextAndCopiesWhatItShows()
{
    // The list works from these rows alone, so the paths need not exist on disk.
    CopyOutcomeList list({
        {PlannedAction::Missing, "/p/a.c", "/d/a.c", "No such file or directory"},
        {PlannedAction::Overwrite, "/p/b.c", "/d/b.c", ""},
        {PlannedAction::Missing, "/p/lib/c.c", "/d/lib/c.c", "No such file or directory"},
    });
    auto* outcome = list.findChild<QComboBox*>(QStringLiteral("outcomeFilter"));
    auto* text = list.findChild<QLineEdit*>(QStringLiteral("textFilter"));
    // Only outcomes that occur get an entry: two kinds among the three files, plus the one for all
    // of them.
    QCOMPARE(outcome->count(), 3); // every outcome, missing, overwrite
    // The numbers are indexes into the files given, not positions on screen, so a filter leaves
    // gaps, as in 0 and 2 below.
    QCOMPARE(list.ShownRows(), (std::vector<size_t>{0, 1, 2}));
    outcome->setCurrentIndex(outcome->findText(QStringLiteral("missing (2)")));
    QCOMPARE(list.ShownRows(), (std::vector<size_t>{0, 2}));
    // The two filters work together, and case is ignored: of the missing files 0 and 2, only 2 has
    // "lib" in its path.
    text->setText(QStringLiteral("LIB"));
    QCOMPARE(list.ShownRows(), std::vector<size_t>{2});
    // Back to every outcome first, since b.c is an overwrite and would stay hidden among the
    // missing files.
    outcome->setCurrentIndex(0);
    text->setText(QStringLiteral("b.c"));
    QCOMPARE(list.ShownRows(), std::vector<size_t>{1});
    list.findChild<QPushButton*>(QStringLiteral("copyList"))->click();
    // Only the row still shown is copied, its four columns set apart by tabs. The reason is empty,
    // which is why a tab stands right before the line's end.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("overwrite\t/p/b.c\t/d/b.c\t\n"));
}

QTEST_MAIN(WindowPreviewTest)
#include "window_preview_test.moc"
