#pragma once

#include <QString>

#include <limits>

class QObject;
class QProcess;

// The toolchain workspace in bin/: the files the scripts read and write, how a build is
// judged, and starting the scripts.
namespace Workspace {

enum class Command { Compile, Run };

// The lines of a workspace text file, each preceded by CR LF, without the lines containing
// `drop`; a line longer than `longest` characters is cut into lines of that length. False when
// the file cannot be read.
bool readKeptLines(const QString &path, const QString &drop, QString *text,
                   qsizetype longest = std::numeric_limits<qsizetype>::max());

// The build messages of "errors"; "Link Version" lines are not messages.
bool readMessages(const QString &path, QString *messages);

// The output of a run from "Result".
bool readOutput(const QString &path, QString *output);

// Compile fails on "未定义", "Error" or "警告"; run on "未定义", "错误" or "警告" (case-sensitive).
bool buildFailed(const QString &messages, Command command);

// The chosen path before its first ".exe" (case-sensitive); false when there is none.
bool basePath(const QString &chosen, QString *base);

// Writes a copy of `from` over `to` atomically, keeping the source's permissions.
bool copyReplacing(const QString &from, const QString &to);

// A process that runs "/bin/sh script" in dir, with no input and its output discarded; not
// started yet.
QProcess *scriptProcess(const QString &dir, const QString &script, QObject *parent = nullptr);

enum class ScriptEnd { Finished, NotStarted, TimedOut, Abandoned };

// Runs "/bin/sh script" in dir and yields to the event loop until it ends or the limit
// passes (then it is killed). Abandoned when the application quits meanwhile.
ScriptEnd runScript(const QString &dir, const QString &script, int limitMs);

} // namespace Workspace
