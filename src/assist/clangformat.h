#pragma once

#include <QObject>
#include <QString>

class QProcess;
class QTimer;

// Formats C text with the system's clang-format, in the style of the shipped templates: four
// spaces, braces on lines of their own, case labels indented. The text goes on stdin, no shell
// and no file; the result comes back through formatted() or, failing that, failed().
class ClangFormat : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10000;

    explicit ClangFormat(QObject *parent = nullptr);
    ~ClangFormat() override;

    // The inline style given to clang-format.
    static QString style();

    // Starts formatting text; a format still running is abandoned.
    void format(const QString &text);
    bool busy() const { return m_process != nullptr; }

    // Whether formatted holds the same characters as text apart from white space: formatting
    // that changed anything else is never applied.
    static bool sameCode(QStringView text, QStringView formatted);

signals:
    // The same text re-laid out: only white space differs.
    void formatted(const QString &original, const QString &result);
    // Missing, crashed, hung or changed more than white space: one line for the pane.
    void failed(const QString &why);

private:
    void stop();

    QProcess *m_process = nullptr;
    QTimer *m_timeout = nullptr;
    QString m_text;
};
