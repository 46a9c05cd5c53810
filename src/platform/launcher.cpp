#include "platform/launcher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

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
    return process;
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
