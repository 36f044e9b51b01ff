// Previews a copy of every file of a project from the real window, on the offscreen
// platform, into DEST, PREVIEWS times one after another in the same window, and prints
// one line per preview: how long it took from Preview copy… until its dialog was on
// screen, and the counts it showed, by outcome as tarnwick-cli's dry run words them.
// bench/gui/linux_preview_vs_cli.sh sets it against `tarnwick-cli copy --dry-run`.
// Usage: preview_bench PROJECT DEST [PREVIEWS]
#include "app/copy_outcome_dialog.h"
#include "app/testing/answering_dialogs.h"
#include "app/unit1.h"
#include "copy/copy_plan.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int previews = args.size() == 4 ? args[3].toInt() : 1;
    if (args.size() < 3 || args.size() > 4 || previews < 1) {
        std::fprintf(stderr, "usage: preview_bench PROJECT DEST [PREVIEWS]\n");
        return 2;
    }
    tarnwick::testing::AnsweringDialogs dialogs;
    dialogs.projectFiles.push_back(args[1]);
    tarnwick::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    form.Button1Click();
    form.TreeView1Click(form.Model().index(0, 0)); // the project node checks everything

    for (int preview = 0; preview < previews; ++preview) {
        dialogs.folders.push_back(args[2]);
        QElapsedTimer timer;
        qint64 elapsed = -1;
        QString counts;
        dialogs.answerModal = [&](QDialog& dialog) {
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                qFatal("the preview was never shown");
            QApplication::processEvents();
            elapsed = timer.nsecsElapsed();
            for (int action = 0; action < static_cast<int>(tarnwick::kPlannedActions); ++action) {
                const QString word = QString::fromLatin1(tarnwick::ActionName(static_cast<tarnwick::PlannedAction>(action)));
                const auto* count = dialog.findChild<QLabel*>(QStringLiteral("count-") + word);
                counts += QStringLiteral("%1%2=%3").arg(counts.isEmpty() ? "" : " ", word,
                                                         count != nullptr ? QString(count->text()).remove(',') : "?");
            }
            dialog.reject();
        };
        timer.start();
        form.PreviewCopyClick();
        if (!dialogs.errors.isEmpty())
            qFatal("error: %s", qPrintable(dialogs.errors.join('\n')));
        if (elapsed < 0)
            qFatal("no preview was shown");
        std::printf("%.3f\t%s\n", static_cast<double>(elapsed) / 1e9, qPrintable(counts));
        std::fflush(stdout);
    }
    return 0;
}
