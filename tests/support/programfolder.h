#pragma once

#include <QString>
#include <QTemporaryDir>

// A program folder of its own in a temporary folder, as a user gets it: the whole shipped bin/
// and function/ (from dist/). A test that wants a shipped file missing or changed removes or
// edits it here, on the copy.
class ProgramFolder
{
public:
    // pathTemplate as QTemporaryDir takes it; empty for the default.
    explicit ProgramFolder(const QString &pathTemplate = {});

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString bin() const { return path() + QStringLiteral("/bin/"); }
    QString function() const { return path() + QStringLiteral("/function/"); }

    // The shipped folder (bin or function) that every copy is made from.
    static QString shipped(const QString &sub);

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
