/*
 * Helpers shared by the application's tests: they walk item models, supply a dark palette, measure
 * contrast and lay project files on disk. The two project writers fill a folder that the caller
 * owns and return the path of the project file to open.
 */
#include "tests/app/app_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace tarnwick::testing {

QModelIndex IndexAt(const QAbstractItemModel& model, const QList<int>& rows)
{
    // An invalid index stands for the root, so the first row is looked up at the top level, and
    // empty rows give the invalid index back.
    QModelIndex index;
    for (const int row : rows)
        index = model.index(row, 0, index);
    return index;
}

QStringList Outline(const QAbstractItemModel& model)
{
    QStringList lines;
    // The root goes in at depth -1, which puts the top level at 0; being invalid, it adds no line
    // itself.
    std::vector<std::pair<QModelIndex, int>> pending{{QModelIndex(), -1}};
    while (!pending.empty()) {
        const auto [parent, depth] = pending.back();
        pending.pop_back();
        if (parent.isValid())
            lines << QString::number(depth) + ' ' + parent.data().toString();
        // Pushed last row first, so that the first row is popped next and its whole subtree comes
        // out before its siblings.
        for (int row = model.rowCount(parent) - 1; row >= 0; --row)
            pending.emplace_back(model.index(row, 0, parent), depth + 1);
    }
    return lines;
}

QPalette DarkPalette(const QColor& link)
{
    QPalette dark;
    for (const auto role : {QPalette::Window, QPalette::Button})
        dark.setColor(role, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x28, 0x28, 0x28));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7e, 0xc6));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, link);
    return dark;
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    // The brighter one is divided by the darker, so the order of a and b does not matter. White on
    // black gives 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // The checks return from this function alone; the caller goes on with the failure recorded.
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
    // The source lies in Src because the component's LOCALROOT names that folder.
    WriteFile(folder + "/Src/other.c", "int other;\n");
    return folder + "/Other.veb";
}

} // namespace tarnwick::testing
