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
    QFile::remove(runStatus());
}

bool Workspace::readMessages(QString *messages) const
{
    return readKeptLines(this->messages(), QStringLiteral("Link Version"), messages);
}

bool Workspace::readOutput(QString *output, bool *tooLong) const
{
    QFile file(result());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.read(kOutputLimit + 1);
    if (tooLong)
        *tooLong = bytes.size() > kOutputLimit;
    bytes.truncate(kOutputLimit);
    const QStringList lines = TextFile::splitLines(TextFile::decode(bytes));
    const QString drop = QStringLiteral("Invalid keyboard code specified");
    output->clear();
    for (const QString &line : lines)
        if (!line.contains(drop))
            *output += QStringLiteral("\r\n") + line;
    return true;
}

QString Workspace::readRunStatus() const
{
    QString text;
    if (!TextFile::readText(runStatus(), &text))
        return {};
    return text.trimmed();
}

void Workspace::clearRunFiles() const
{
    for (const QString &path : {runningMarker(), result(), runStatus(), terminalMarker()})
        QFile::remove(path);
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

QProcess *Workspace::runProcess(const QString &tag, QObject *parent) const
{
    QProcess *process = Launcher::scriptProcess(m_dir, runScript(), parent);
    process->setArguments(process->arguments() << tag);
    return process;
}

Workspace::ScriptEnd Workspace::build(int limitMs,
                                      const std::function<void(QProcess *)> &started) const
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
    if (started)
        started(process);
    loop.exec();

    if (process->state() == QProcess::NotRunning) {
        const bool ran = process->error() != QProcess::FailedToStart;
        process->deleteLater();
        return ran ? ScriptEnd::Finished : ScriptEnd::NotStarted;
    }
    Launcher::killGroup(process);
    return limit.isActive() ? ScriptEnd::Abandoned : ScriptEnd::TimedOut;
}
