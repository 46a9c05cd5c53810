#pragma once

#include <QHash>
#include <QString>

// The words for how a run ended and what went wrong in it, a table a teacher can edit
// (bin/runtime.txt): one "name<TAB>text" a line, "{field}" in the text standing for this run's
// line, names and numbers, "{=name}" for another entry's words. Blank lines and lines starting
// with "#" are comments; a name the table lacks gets Wrenpad's own text. The pane, the terminal
// window, the debugger and the test cases all take their words from it.
class RunTexts
{
public:
    RunTexts();

    // Reads the table over the built-in texts; unusable lines are skipped, the first named in
    // problem(). False when the file cannot be read.
    bool load(const QString &path);
    QString problem() const { return m_problem; }

    // The text for name with each "{field}" filled in; a field not given stays as written.
    QString text(const QString &name, const QHash<QString, QString> &fields = {}) const;

    // What the signal SIG<name> ("FPE", "SEGV") means, in the table's words.
    QString signalMeaning(const QString &name) const;

private:
    QHash<QString, QString> m_texts;
    QString m_problem;
};
