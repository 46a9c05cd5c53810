#include "toolchain/workspace.h"

#include "platform/launcher.h"
#include "platform/textfile.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

namespace {

bool readKeptLines(const QString &path, const QString &drop, QString *text)
{
    QStringList lines;
    if (!TextFile::readLines(path, &lines))
        return false;
    text->clear();
    for (const QString &line : std::as_const(lines))
        if (!line.contains(drop))
            *text += QStringLiteral("\r\n") + line;
    return true;
}

} // namespace

QString Workspace::buildScript()
{
#ifdef Q_OS_WIN
    return QStringLiteral("work.bat");
#else
    return QStringLiteral("work.sh");
#endif
}

QString Workspace::runScript()
{
#ifdef Q_OS_WIN
    return QStringLiteral("run.bat");
#else
    return QStringLiteral("run.sh");
#endif
}

void Workspace::clearBuild() const
{
    for (const QString &path : {executable(), object(), messages()})
        QFile::remove(path);
}

void Workspace::clearRun() const
{
    clearBuild();
    QFile::remove(result());
}

bool Workspace::readMessages(QString *messages) const
{
    return readKeptLines(this->messages(), QStringLiteral("Link Version"), messages);
}

bool Workspace::readOutput(QString *output) const
{
    return readKeptLines(result(), QStringLiteral("Invalid keyboard code specified"), output);
}

bool Workspace::buildFailed(const QString &messages, Command command)
{
    const QString error = command == Command::Compile ? QStringLiteral("Error")
                                                      : QStringLiteral("错误");
    return messages.contains(QStringLiteral("未定义")) || messages.contains(error)
        || messages.contains(QStringLiteral("警告"));
}

bool Workspace::basePath(const QString &chosen, QString *base)
{
    // Only the file name's own end counts: a folder named "my.exe.files" is no cut point.
    if (!chosen.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        return false;
    *base = chosen.chopped(4);
    return true;
}

bool Workspace::copyReplacing(const QString &from, const QString &to, QString *error)
{
    QByteArray bytes;
    if (!TextFile::readBytes(from, &bytes, error) || !TextFile::writeBytes(to, bytes, error))
        return false;
    QFile target(to);
    if (target.setPermissions(QFile(from).permissions()))
        return true;
    if (error)
        *error = target.errorString();
    return false;
}

QProcess *Workspace::runProcess(QObject *parent) const
{
    return Launcher::scriptProcess(m_dir, runScript(), parent);
}

Workspace::ScriptEnd Workspace::build(int limitMs) const
{
    // On the heap: a killed script is reaped by the event loop, not waited for here.
    QProcess *process = Launcher::scriptProcess(m_dir, buildScript());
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
