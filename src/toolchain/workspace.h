#pragma once

#include <QString>

class QObject;
class QProcess;

// The toolchain workspace in bin/: the only place that knows the names of the files the
// scripts read and write and of the scripts themselves, and how a build is judged.
class Workspace
{
public:
    enum class Command { Compile, Run };
    enum class ScriptEnd { Finished, NotStarted, TimedOut, Abandoned };

    // dir ends with a separator.
    explicit Workspace(QString dir) : m_dir(std::move(dir)) {}

    QString dir() const { return m_dir; }
    QString source() const { return m_dir + sourceName(); }
    QString messages() const { return m_dir + QStringLiteral("errors"); }
    QString executable() const { return m_dir + QStringLiteral("temp.exe"); }
    QString object() const { return m_dir + QStringLiteral("temp.obj"); }
    QString runningMarker() const { return m_dir + QStringLiteral("Running"); }
    QString result() const { return m_dir + QStringLiteral("Result"); }
    QString hints() const { return m_dir + QStringLiteral("hints.txt"); }

    // The source's name, as the compiler's messages give it.
    static QString sourceName() { return QStringLiteral("temp.c"); }

    // The scripts' names, relative to dir.
    static QString buildScript();
    static QString runScript();

    // Removes the build's outputs, and the run's too.
    void clearBuild() const;
    void clearRun() const;

    // The build messages of "errors"; "Link Version" lines are not messages. Each line is
    // preceded by CR LF. False when the file cannot be read.
    bool readMessages(QString *messages) const;

    // The output of a run from "Result", each line preceded by CR LF.
    bool readOutput(QString *output) const;

    // Compile fails on "未定义", "Error" or "警告"; run on "未定义", "错误" or "警告" (case-sensitive).
    static bool buildFailed(const QString &messages, Command command);

    // The chosen path without the ".exe" (any case) that ends its file name; false when the
    // name does not end so.
    static bool basePath(const QString &chosen, QString *base);

    // Writes a copy of `from` over `to` atomically, keeping the source's permissions; the
    // system's reason in error on failure.
    static bool copyReplacing(const QString &from, const QString &to, QString *error = nullptr);

    // A process for the run script, not started yet.
    QProcess *runProcess(QObject *parent) const;

    // Runs the build script and yields to the event loop until it ends or the limit passes
    // (then it is killed). Abandoned when the application quits meanwhile.
    ScriptEnd build(int limitMs) const;

private:
    QString m_dir;
};
