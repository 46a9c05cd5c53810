#pragma once

#include <QString>

class QObject;
class QProcess;

// Starting other programs: the toolchain's scripts and the desktop's text editor.
namespace Launcher {

// A process that runs the script in dir through the system's command interpreter, with no
// input and its output discarded; not started yet.
QProcess *scriptProcess(const QString &dir, const QString &script, QObject *parent = nullptr);

// The desktop text editor: the first of a short list found on the PATH, or empty.
QString textEditor();

} // namespace Launcher
