#include "platform/launcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#ifndef Q_OS_WIN
#include <csignal>
#include <unistd.h>
#endif

namespace Launcher {

QProcess *scriptProcess(const QString &dir, const QString &script, QObject *parent)
{
    auto *process = new QProcess(parent);
#ifdef Q_OS_WIN
    process->setProgram(QStringLiteral("cmd.exe"));
    process->setArguments({QStringLiteral("/c"), script});
#else
    process->setProgram(QStringLiteral("/bin/sh"));
    process->setArguments({script});
#endif
    process->setWorkingDirectory(dir);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
#ifndef Q_OS_WIN
    process->setChildProcessModifier([] { ::setsid(); });
#endif
    return process;
}

void killGroup(QProcess *process)
{
#ifndef Q_OS_WIN
    const qint64 pid = process->processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
#endif
    process->kill();
}

int killTagged(const QString &entry)
{
    int killed = 0;
#ifndef Q_OS_WIN
    const QByteArray wanted = entry.toLocal8Bit();
    const QDir proc(QStringLiteral("/proc"));
    // A forking program may add a child between the scan and the kill: scan until none is left.
    for (int round = 0; round < 50; ++round) {
        int found = 0;
        const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &name : pids) {
            bool isPid = false;
            const int pid = name.toInt(&isPid);
            if (!isPid || pid == int(::getpid()))
                continue;
            QFile environ(proc.filePath(name + QStringLiteral("/environ")));
            if (!environ.open(QIODevice::ReadOnly))
                continue;
            if (!environ.readAll().split('\0').contains(wanted))
                continue;
            if (::kill(pid, SIGKILL) == 0)
                ++found;
        }
        killed += found;
        if (found == 0)
            break;
    }
#else
    Q_UNUSED(entry);
#endif
    return killed;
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
