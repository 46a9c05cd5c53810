#pragma once

#include <QString>

#include <functional>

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
    // What the run showed, as bytes: the program's output, in a terminal the typed input too.
    QString result() const { return m_dir + QStringLiteral("Result"); }
    QString hints() const { return m_dir + QStringLiteral("hints.txt"); }

    // The source's name, as the compiler's messages give it.
    static QString sourceName() { return QStringLiteral("temp.c"); }

    // How the program ended by itself: "exit N" or "signal N NAME"; absent when it was ended.
    QString runStatus() const { return m_dir + QStringLiteral("status"); }
    // There while the run is in a terminal window, where it has no time limit.
    QString terminalMarker() const { return m_dir + QStringLiteral("Terminal"); }
    // Held by the Wrenpad that builds or runs here.
    QString lockFile() const { return m_dir + QStringLiteral("workspace.lock"); }

    // The name of the environment entry every process of a run carries.
    static QString runTagName() { return QStringLiteral("WRENPAD_RUN"); }

    // The scripts' names, relative to dir.
    static QString buildScript();
    static QString runScript();

    // Removes the build's outputs, and the run's too.
    void clearBuild() const;
    void clearRun() const;

    // The build messages of "errors"; "Link Version" lines are not messages. Each line is
    // preceded by CR LF. False when the file cannot be read.
    bool readMessages(QString *messages) const;

    // The output of a run from "Result", at most kOutputLimit bytes of it, each line preceded
    // by CR LF; tooLong tells whether there was more.
    bool readOutput(QString *output, bool *tooLong = nullptr) const;
    static constexpr qint64 kOutputLimit = 1048576;

    // The run's own end from "status"; empty when the program did not end by itself.
    QString readRunStatus() const;

    // Compile fails on "未定义", "Error" or "警告"; run on "未定义", "错误" or "警告" (case-sensitive).
    static bool buildFailed(const QString &messages, Command command);

    // The chosen path without the ".exe" (any case) that ends its file name; false when the
    // name does not end so.
    static bool basePath(const QString &chosen, QString *base);

    // Writes a copy of `from` over `to` atomically, keeping the source's permissions; the
    // system's reason in error on failure.
    static bool copyReplacing(const QString &from, const QString &to, QString *error = nullptr);

    // Removes what an earlier run left that this one must not be judged by.
    void clearRunFiles() const;

    // A process for the run script, not started yet; each process of the program it runs
    // carries runTagName()=tag in its environment.
    QProcess *runProcess(const QString &tag, QObject *parent) const;

    // Runs the build script and yields to the event loop until it ends or the limit passes
    // (then it is killed with all it started). Abandoned when the application quits meanwhile.
    // `started` gets the script's process, for a caller that may kill it meanwhile.
    ScriptEnd build(int limitMs, const std::function<void(QProcess *)> &started = {}) const;

private:
    QString m_dir;
};
