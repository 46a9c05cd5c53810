#pragma once

#include <QString>

class QObject;
class QProcess;

// Starting other programs: the toolchain's scripts and the desktop's text editor.
namespace Launcher {

// A process that runs the script in dir through the system's command interpreter, with no
// input and its output discarded; not started yet. On Linux it leads a session of its own, so
// killGroup can end it with everything it started.
QProcess *scriptProcess(const QString &dir, const QString &script, QObject *parent = nullptr);

// Kills a started script process at once with all of its process group.
void killGroup(QProcess *process);

// Kills every process of this user whose environment holds `entry` ("NAME=value"), again and
// again until none is left, so children that forked meanwhile or left the process group go
// too. Returns how many were killed.
int killTagged(const QString &entry);

// The desktop text editor: the first of a short list found on the PATH, or empty.
QString textEditor();

} // namespace Launcher
