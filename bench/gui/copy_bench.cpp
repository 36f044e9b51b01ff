// Copies every file of a project from the real window, on the offscreen platform, into a
// folder, and prints how long the copy took from the press of "Copy To ..." until the
// window had its summary line; bench/gui/window_vs_cli.sh sets it against tarnwick-cli.
// Usage: copy_bench PROJECT DEST
#include "app/dialogs.h"
#include "app/unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>

namespace {

class Answers : public tarnwick::Dialogs {
public:
    Answers(QString project, QString destination) : project_(std::move(project)), destination_(std::move(destination)) {}
    std::optional<QString> ChooseProjectFile(QWidget*) override { return project_; }
    std::optional<QString> ChooseFolder(QWidget*) override { return destination_; }
    void ShowError(QWidget*, const QString& message) override { qFatal("error: %s", qPrintable(message)); }

private:
    QString project_;
    QString destination_;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: copy_bench PROJECT DEST\n");
        return 2;
    }
    Answers dialogs(args[1], args[2]);
    tarnwick::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never shown");
    form.Button1Click();
    form.TreeView1Click(form.Model().index(0, 0)); // the project node checks everything

    QElapsedTimer timer;
    timer.start();
    form.Button2Click();
    QApplication::processEvents();
    const qint64 elapsed = timer.nsecsElapsed();
    const QString last = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().section('\n', -1);
    std::printf("%.3f\t%s\n", static_cast<double>(elapsed) / 1e9, qPrintable(last));
    return 0;
}
