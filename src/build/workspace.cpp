#include "build/workspace.h"

#include "platform/textfile.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

namespace Workspace {

bool readKeptLines(const QString &path, const QString &drop, QString *text, qsizetype longest)
{
    QStringList lines;
    if (!TextFile::readLines(path, &lines))
        return false;
    text->clear();
    for (const QString &line : std::as_const(lines)) {
        if (line.contains(drop))
            continue;
        qsizetype at = 0;
        do {
            qsizetype n = qMin(longest, line.size() - at);
            if (n > 1 && at + n < line.size() && line.at(at + n - 1).isHighSurrogate())
                --n;
            *text += QStringLiteral("\r\n") + line.mid(at, n);
            at += n;
        } while (at < line.size());
    }
    return true;
}

bool readMessages(const QString &path, QString *messages)
{
    return readKeptLines(path, QStringLiteral("Link Version"), messages);
}

bool readOutput(const QString &path, QString *output)
{
    // The pane takes minutes to lay out one endless line: such a line comes in pieces.
    return readKeptLines(path, QStringLiteral("Invalid keyboard code specified"), output, 4096);
}

bool buildFailed(const QString &messages, Command command)
{
    const QString error = command == Command::Compile ? QStringLiteral("Error")
                                                      : QStringLiteral("错误");
    return messages.contains(QStringLiteral("未定义")) || messages.contains(error)
        || messages.contains(QStringLiteral("警告"));
}

bool basePath(const QString &chosen, QString *base)
{
    const qsizetype at = chosen.indexOf(QStringLiteral(".exe"));
    if (at < 0)
        return false;
    *base = chosen.left(at);
    return true;
}

bool copyReplacing(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size()
        || !target.commit())
        return false;
    return QFile::setPermissions(to, source.permissions());
}

QProcess *scriptProcess(const QString &dir, const QString &script, QObject *parent)
{
    auto *process = new QProcess(parent);
    process->setProgram(QStringLiteral("/bin/sh"));
    process->setArguments({script});
    process->setWorkingDirectory(dir);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    return process;
}

ScriptEnd runScript(const QString &dir, const QString &script, int limitMs)
{
    // On the heap: a killed script is reaped by the event loop, not waited for here.
    QProcess *process = scriptProcess(dir, script);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    process->start();
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return ScriptEnd::NotStarted;
    }
    limit.start(limitMs);
    loop.exec();

    if (process->state() == QProcess::NotRunning) {
        const bool ran = process->error() != QProcess::FailedToStart;
        process->deleteLater();
        return ran ? ScriptEnd::Finished : ScriptEnd::NotStarted;
    }
    process->kill();
    return limit.isActive() ? ScriptEnd::Abandoned : ScriptEnd::TimedOut;
}

} // namespace Workspace
