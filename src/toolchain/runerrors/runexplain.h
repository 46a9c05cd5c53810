#pragma once

#include "toolchain/run/runtexts.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct RunReport;

namespace RunExplain {

using Values = QList<QPair<QString, QString>>; // name, value as the debugger printed it

// The pane lines for a report: "第 N 行：…" naming what went wrong, with the names taken from
// the report or, where it gives none, from the source line (source is temp.c, line by line).
QString explain(const RunReport &report, const QStringList &source, const RunTexts &texts);

// What the line reads that a debugger can print, in order: its variables (no functions,
// keywords or members) and, with their index, the elements it indexes ("a[i]"); no elements
// when one of them lies outside its array (its value would be garbage).
QStringList lineExpressions(const QString &line, bool elements = true);

// "i = 10，n = 10": at most a few plain values (no arrays or structures); first watched, the
// values of the line's expressions ("a[i]" shown as "a[3]"), then the frame's values; argc
// and argv only when the line uses them.
QString valueList(const Values &values, const QString &line = {}, const Values &watched = {});

// The loop a line starts ("while", "for", "do"), empty when it starts none.
QString loopAt(const QString &line);

} // namespace RunExplain
