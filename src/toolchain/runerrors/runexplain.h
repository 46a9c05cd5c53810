#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct RunReport;

// The Chinese texts for runtime errors, a table a teacher can edit: one "name<TAB>text" a line,
// "{field}" in the text standing for this error's line, names and numbers. Blank lines and
// lines starting with "#" are comments; a name the table lacks gets Wrenpad's own text.
class RunTexts
{
public:
    RunTexts();

    // Reads the table over the built-in texts; unusable lines are skipped, the first named in
    // problem(). False when the file cannot be read.
    bool load(const QString &path);
    QString problem() const { return m_problem; }

    // The text for name with each "{field}" filled in; a field not given stays as written.
    QString text(const QString &name, const QHash<QString, QString> &fields) const;

private:
    QHash<QString, QString> m_texts;
    QString m_problem;
};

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
