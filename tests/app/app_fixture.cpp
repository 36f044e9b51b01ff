#include "tests/app/app_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <vector>

namespace tarnwick::testing {

namespace {

std::optional<QString> Next(std::deque<std::optional<QString>>& answers, int& unexpected)
{
    std::optional<QString> answer;
    if (answers.empty()) {
        ++unexpected;
    } else {
        answer.swap(answers.front());
        answers.pop_front();
    }
    return answer;
}

} // namespace

std::optional<QString> AnsweringDialogs::ChooseProjectFile(QWidget*) { return Next(projectFiles, unexpectedQuestions); }

std::optional<QString> AnsweringDialogs::ChooseFolder(QWidget*) { return Next(folders, unexpectedQuestions); }

void AnsweringDialogs::ShowError(QWidget*, const QString& message) { errors.append(message); }

void AnsweringDialogs::ShowModal(QDialog& dialog) { shownModally.append(&dialog); }

void AnsweringDialogs::OpenUrl(const QUrl& url) { openedUrls.append(url); }

QStringList Outline(const QAbstractItemModel& model)
{
    QStringList lines;
    std::vector<std::pair<QModelIndex, int>> pending{{QModelIndex(), -1}};
    while (!pending.empty()) {
        const auto [parent, depth] = pending.back();
        pending.pop_back();
        if (parent.isValid())
            lines << QString::number(depth) + ' ' + parent.data().toString();
        for (int row = model.rowCount(parent) - 1; row >= 0; --row)
            pending.emplace_back(model.index(row, 0, parent), depth + 1);
    }
    return lines;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY2(QDir().mkpath(QFileInfo(path).absolutePath()), qPrintable(path));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString WriteDemoProject(const QString& folder)
{
    WriteFile(folder + "/Demo.veb", "[PROJECT]\r\n[FILES]\r\n\"Core\\Widget.cif\" = \"1\"\r\n\"Core\\Timer.cif\" = \"1\"\r\n");
    WriteFile(folder + "/Core/Widget.cif", "<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = \"Core\\Widget\"\r\n"
                                           "REFNAME = \"Widget.Core\"\r\n[FILES]\r\n\"widget.c\"\r\n\"widget.h\"\r\n"
                                           "[PARTS]\r\n\"Widget.Timer\"\r\n\"Widget.Timer\"\r\n<ENDCOMPONENT>\r\n");
    WriteFile(folder + "/Core/Timer.cif", "<COMPONENT>\r\nCATEGORY = ModulePart\r\nLOCALROOT = \"Core\\Timer\"\r\n"
                                          "REFNAME = \"Widget.Timer\"\r\n[FILES]\r\n\"timer.c\"\r\n<ENDCOMPONENT>\r\n");
    WriteFile(folder + "/Core/Widget/widget.c", "int widget;\n");
    WriteFile(folder + "/Core/Widget/widget.h", "extern int widget;\n");
    WriteFile(folder + "/Core/Timer/timer.c", "int timer;\n");
    return folder + "/Demo.veb";
}

QString WriteOtherProject(const QString& folder)
{
    WriteFile(folder + "/Other.veb", "[PROJECT]\r\n[FILES]\r\n\"Other.cif\" = \"1\"\r\n");
    WriteFile(folder + "/Other.cif", "<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = \"Src\"\r\n"
                                     "REFNAME = \"Other.Core\"\r\n[FILES]\r\n\"other.c\"\r\n<ENDCOMPONENT>\r\n");
    WriteFile(folder + "/Src/other.c", "int other;\n");
    return folder + "/Other.veb";
}

} // namespace tarnwick::testing
