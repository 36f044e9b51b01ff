#include "tests/app/app_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <filesystem>
#include <vector>

namespace tarnwick::testing {

QModelIndex IndexAt(const QAbstractItemModel& model, const QList<int>& rows)
{
    QModelIndex index;
    for (const int row : rows)
        index = model.index(row, 0, index);
    return index;
}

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
    std::error_code failed;
    std::filesystem::copy(TARNWICK_TEST_DATA "/Demo", QFile::encodeName(folder).toStdString(),
                          std::filesystem::copy_options::recursive, failed);
    if (failed)
        qFatal("cannot copy the demo project: %s", failed.message().c_str());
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
