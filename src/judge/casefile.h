#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One sample: what the program reads, and what it should print.
struct TestCase
{
    QString input;
    QString expected;
    bool operator==(const TestCase &other) const
    {
        return input == other.input && expected == other.expected;
    }
};

// The test cases of one source file, with the settings that go with them.
struct CaseSet
{
    static constexpr int kDefaultTimeLimitMs = 1000;
    QVector<TestCase> cases;
    int timeLimitMs = kDefaultTimeLimitMs;
    QString title; // the problem's name, when it came with the cases
    bool operator==(const CaseSet &other) const
    {
        return cases == other.cases && timeLimitMs == other.timeLimitMs && title == other.title;
    }
};

// The plain-text file beside a source that keeps its cases: readable and editable by hand,
// any text allowed inside a case (lines that look like markers are escaped).
namespace CaseFile {

// Where a problem in a file is, and what it is, in Chinese.
struct Problem
{
    int line = 0;
    QString message;
    QString text() const; // "第 N 行：…"
};

// "dir/name.c" keeps its cases in "dir/name.cases.txt".
QString pathFor(const QString &sourcePath);

QByteArray format(const CaseSet &set);
// Takes UTF-8 (with or without BOM; GB18030 when it is not UTF-8), CR LF or LF, with or
// without a final line end. False with the first problem when the text is not a case file.
bool parse(const QByteArray &bytes, CaseSet *set, Problem *problem);

// A missing file is an empty set. False with the problem (line 0: the file could not be read).
bool load(const QString &path, CaseSet *set, Problem *problem);
// The same, with the bytes read (empty when the file is missing or could not be read).
bool load(const QString &path, CaseSet *set, Problem *problem, QByteArray *bytes);
// The one atomic write of a user's file: a failed write leaves the old file whole, with the
// reason in Chinese.
bool save(const QString &path, const CaseSet &set, QString *error);

} // namespace CaseFile
