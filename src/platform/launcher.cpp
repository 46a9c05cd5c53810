#include "platform/launcher.h"

#include "platform/processtree.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace Launcher {

QStringList scriptCommand(const QString &script)
{
#ifdef Q_OS_WIN
    return {QStringLiteral("cmd.exe"), QStringLiteral("/c"), script};
#else
    return {QStringLiteral("/bin/sh"), script};
#endif
}

QProcess *scriptProcess(const QString &dir, const QString &script, QObject *parent)
{
    auto *process = new QProcess(parent);
    const QStringList command = scriptCommand(script);
    process->setProgram(command.first());
    process->setArguments(command.mid(1));
    process->setWorkingDirectory(dir);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
#ifndef Q_OS_WIN
    ProcessTree::prepareWatch();
    process->setChildProcessModifier([] { ProcessTree::childSetupWatched(); });
    QObject::connect(process, &QProcess::started, process, [process] { ProcessTree::own(process); });
    // The watcher leaves within a moment of the script's end; as an adopted orphan it is
    // Wrenpad's to collect.
    QObject::connect(process, &QProcess::finished, process,
                     [] { QTimer::singleShot(500, [] { ProcessTree::reapOrphans(); }); });
#endif
    return process;
}

void killGroup(QProcess *process)
{
    ProcessTree::kill(process->processId(), QString());
    process->kill();
}

void resume(qint64 pid)
{
#ifndef Q_OS_WIN
    if (pid > 0)
        ::kill(pid_t(pid), SIGCONT);
#else
    Q_UNUSED(pid);
#endif
}

bool terminal(const QString &title, QString *program, QStringList *arguments)
{
    const QString chosen = qEnvironmentVariable("WRENPAD_TERMINAL");
    if (!chosen.isEmpty()) {
        *program = chosen;
        *arguments = {QStringLiteral("-e")};
        return true;
    }
#ifdef Q_OS_WIN
    Q_UNUSED(title);
    return false;
#else
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    const QStringList candidates{QStringLiteral("xterm"), QStringLiteral("x-terminal-emulator"),
                                 QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"),
                                 QStringLiteral("mate-terminal"), QStringLiteral("lxterminal")};
    for (const QString &name : candidates) {
        const QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty())
            continue;
        *program = found;
        if (QFileInfo(found).canonicalFilePath().endsWith(QLatin1String("/xterm"))) {
            // Scalable faces, a CJK one for the double-width characters so they sit without
            // gaps. Of the window operations only de-iconify (1) and raise (5), so a run waiting
            // for input can be brought forward; the student's program may not move or resize
            // the window, set the clipboard (OSC 52), report the title back as its own input,
            // retitle the window or change its font.
            *arguments = {QStringLiteral("-u8"), QStringLiteral("-fa"),
                          QStringLiteral("AR PL UMing CN"), QStringLiteral("-fs"),
                          QStringLiteral("12"), QStringLiteral("-T"), title,
                          QStringLiteral("-xrm"), QStringLiteral("XTerm*allowWindowOps: false"),
                          QStringLiteral("-xrm"),
                          QStringLiteral("XTerm*disallowedWindowOps: 2,3,4,6,7,8,9,10,11,13,14,18,"
                                         "19,20,21,22,23,GetChecksum,SetChecksum,GetSelection,"
                                         "SetSelection,SetWinLines,SetXprop"),
                          QStringLiteral("-xrm"), QStringLiteral("XTerm*allowTitleOps: false"),
                          QStringLiteral("-xrm"), QStringLiteral("XTerm*allowFontOps: false"),
                          QStringLiteral("-xrm"), QStringLiteral("XTerm*allowSendEvents: false"),
                          QStringLiteral("-e")};
        } else if (name == QLatin1String("xfce4-terminal") || name == QLatin1String("mate-terminal")) {
            *arguments = {QStringLiteral("-T"), title, QStringLiteral("-x")};
        } else {
            *arguments = {QStringLiteral("-e")};
        }
        return true;
    }
    return false;
#endif
}

QString textEditor()
{
#ifdef Q_OS_WIN
    const QStringList candidates{QStringLiteral("notepad.exe")};
#else
    const QStringList candidates{
        QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),   QStringLiteral("kate"),
        QStringLiteral("mousepad"),          QStringLiteral("xed"),     QStringLiteral("pluma"),
        QStringLiteral("featherpad"),        QStringLiteral("kwrite"),  QStringLiteral("leafpad")};
#endif
    for (const QString &name : candidates) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            return program;
    }
    return {};
}

} // namespace Launcher
