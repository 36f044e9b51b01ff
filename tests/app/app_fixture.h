#pragma once

#include "app/testing/answering_dialogs.h"

#include <QAbstractItemModel>
#include <QPalette>
#include <QStringList>

namespace tarnwick::testing {

// Every item of model in pre-order as "depth text", depth 0 for the top level.
QStringList Outline(const QAbstractItemModel& model);

// The item reached from the top level by rows, one row per level.
QModelIndex IndexAt(const QAbstractItemModel& model, const QList<int>& rows);

// A dark desktop's palette: light text on near-black, with link as its link colour.
QPalette DarkPalette(const QColor& link);

// How well two colours stand apart, from 1 (the same brightness) to 21 (black on white),
// as WCAG measures it; 4.5 is what plain text needs.
double ContrastRatio(const QColor& a, const QColor& b);

// Writes bytes to path, making its folder; fails the test when it cannot.
void WriteFile(const QString& path, const QByteArray& bytes);

// Copies the demo project tests/data/Demo, with the source files behind its nodes, into
// folder; returns the path of its project file. Its tree:
//   Demo.veb
//     Widget.Core            (Core/Widget.cif)
//       widget.c, widget.h   (Core/Widget/...)
//       Widget.Timer         (Core/Timer.cif)
//         timer.c            (Core/Timer/timer.c)
//       Widget.Timer
//         timer.c
QString WriteDemoProject(const QString& folder);

// A second project with one component, Other.Core with the file other.c.
QString WriteOtherProject(const QString& folder);

} // namespace tarnwick::testing
