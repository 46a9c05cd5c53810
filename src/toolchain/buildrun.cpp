#include "toolchain/buildrun.h"

#include "platform/commondialog.h"
#include "platform/launcher.h"
#include "platform/processlock.h"
#include "platform/textfile.h"
#include "toolchain/diagnostics.h"
#include "toolchain/fullwidth.h"
#include "toolchain/workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kRule = QStringLiteral("******************************************");
const QString kCompiled = QStringLiteral("\r\n              编译成功\r\n") + kRule;
const QString kRunResult = QStringLiteral("\r\n              运行结果\r\n") + kRule;
// How long a stopped run script may take to save the output already written.
const int kStopGraceMs = 1500;

} // namespace

BuildRun::BuildRun(std::function<QString()> source, std::function<QString()> workspaceDir,
                   CommonDialog *cmd1, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_workspaceDir(std::move(workspaceDir)),
      cmd1(cmd1), Timer1(new QTimer(this)), m_runLimit(new QTimer(this))
{
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &BuildRun::Timer1_Timer);
    m_runLimit->setSingleShot(true);
    m_runLimit->setInterval(kRunLimitMs);
    connect(m_runLimit, &QTimer::timeout, this, [this] {
        // A run in a terminal waits for its user as long as it takes; looked at again later,
        // since a terminal that never came up leaves the run without one.
        if (QFileInfo::exists(Workspace(m_workspaceDir()).terminalMarker()))
            m_runLimit->start();
        else
            endRun(RunEnd::Cause::TimeLimit);
    });
}

BuildRun::~BuildRun()
{
    // Nobody is left to tell; nothing of a run may outlive its window.
    blockSignals(true);
    stopNow();
}

void BuildRun::setBuilding(bool building)
{
    const bool was = busy();
    m_building = building;
    if (!busy())
        m_lock.reset();
    if (busy() != was)
        emit busyChanged(busy());
}

void BuildRun::setWatching(bool watching)
{
    const bool was = busy();
    m_watching = watching;
    if (watching) {
        Timer1->start();
        m_runLimit->start();
    } else {
        Timer1->stop();
        m_runLimit->stop();
    }
    if (!busy())
        m_lock.reset();
    if (busy() != was)
        emit busyChanged(busy());
}

bool BuildRun::refused()
{
    if (!busy())
        return false;
    emit note(QStringLiteral("正在编译或运行程序，请等它结束后再试。"));
    return true;
}

// Another Wrenpad of this program folder may be building or running in the same workspace.
bool BuildRun::lockWorkspace(const Workspace &ws)
{
    auto lock = std::make_unique<ProcessLock>(ws.lockFile());
    if (!lock->tryLock()) {
        emit note(QStringLiteral("另一个 Wrenpad 窗口正在使用编译工作区，请稍后再试。"));
        return false;
    }
    m_lock = std::move(lock);
    return true;
}

bool BuildRun::workspaceReady(const Workspace &ws, const QString &verb, const QStringList &scripts)
{
    const QFileInfo folder(ws.dir());
    if (!folder.isDir() || !folder.isWritable()) {
        emit note(QStringLiteral("无法%1：工作文件夹 %2 不存在或不能写入。").arg(verb, ws.dir()));
        return false;
    }
    for (const QString &script : scripts) {
        if (!QFileInfo(ws.dir() + script).isFile()) {
            emit note(QStringLiteral("无法%1：找不到 %2。").arg(verb, ws.dir() + script));
            return false;
        }
    }
    return true;
}

// Saves the source as temp.c and waits for the build script; false (with a note unless the
// application is quitting) when no messages could be had.
bool BuildRun::build(const Workspace &ws, const QString &verb, const QString &source,
                     QString *messages)
{
    QFile::remove(ws.source());
    QString error;
    if (!TextFile::writeText(ws.source(), source, &error)) {
        emit note(QStringLiteral("无法%1：不能写入 %2（%3）。").arg(verb, ws.source(), error));
        return false;
    }
    // A stale "errors" or program must never be taken for this build's.
    QFile::remove(ws.executable());
    QFile::remove(ws.object());
    QFile::remove(ws.messages());

    m_buildStopped = false;
    const Workspace::ScriptEnd end = ws.build(kBuildLimitMs, [this](QProcess *script) {
        m_script = script;
    });
    if (m_buildStopped) {
        emit note(QStringLiteral("编译已被停止。"));
        return false;
    }
    switch (end) {
    case Workspace::ScriptEnd::Finished:
        break;
    case Workspace::ScriptEnd::NotStarted:
        emit note(QStringLiteral("无法%1：%2 不能启动。").arg(verb, Workspace::buildScript()));
        return false;
    case Workspace::ScriptEnd::TimedOut:
        emit note(QStringLiteral("无法%1：编译超过 %2 秒仍未结束，已停止。")
                      .arg(verb)
                      .arg(kBuildLimitMs / 1000));
        return false;
    case Workspace::ScriptEnd::Abandoned:
        return false;
    }
    if (!ws.readMessages(messages)) {
        emit note(QStringLiteral("无法%1：%2 没有写出编译信息（errors）。")
                      .arg(verb, Workspace::buildScript()));
        return false;
    }
    return true;
}

// Full-width punctuation is reported before any build: the compiler would bury each one
// under several unrelated errors.
bool BuildRun::fullWidthFound(const QString &source)
{
    const QList<FullWidth::Finding> found = FullWidth::find(source);
    for (const FullWidth::Finding &f : found)
        emit note(f.describe());
    return !found.isEmpty();
}

// The compiler's messages, each with its explanation from the table read now, so a teacher's
// edit counts from the next build; then end (a line break or nothing).
void BuildRun::showMessages(const Workspace &ws, const QString &messages, const QString &end)
{
    HintTable hints;
    if (hints.load(ws.hints()) && !hints.problem().isEmpty())
        emit note(hints.problem());
    emit compilerMessages(hints.explain(messages) + end);
}

// Success only when this build left every output: otherwise what the compiler said, if
// anything, and one note naming the first missing file.
bool BuildRun::missingOutput(const Workspace &ws, const QString &verb, const QString &messages,
                             const QStringList &outputs)
{
    for (const QString &path : outputs) {
        if (QFileInfo(path).isFile())
            continue;
        if (!messages.isEmpty())
            showMessages(ws, messages, QString());
        emit note(QStringLiteral("无法%1：编译没有生成 %2。").arg(verb, QFileInfo(path).fileName()));
        return true;
    }
    return false;
}

void BuildRun::Menu_Compile_Click()
{
    if (refused())
        return;
    // Taken once: the provider also puts the unsaved text safe, which one build needs once.
    const QString source = m_source();
    if (fullWidthFound(source))
        return;
    setBuilding(true);
    const auto done = qScopeGuard([this] { setBuilding(false); });

    cmd1->FileName.clear();
    cmd1->Filter = QStringLiteral("EXE文件|*.exe|所有文件|*.*");
    cmd1->ShowSave();
    if (cmd1->FileName.isEmpty())
        return;
    QString base;
    if (!Workspace::basePath(cmd1->FileName, &base)) {
        emit note(QStringLiteral("无法编译：文件名 %1 必须以 .exe 结尾。").arg(cmd1->FileName));
        return;
    }

    const Workspace ws(m_workspaceDir());
    const QString verb = QStringLiteral("编译");
    QString messages;
    if (!workspaceReady(ws, verb, {Workspace::buildScript()}) || !lockWorkspace(ws)
        || !build(ws, verb, source, &messages))
        return;
    if (Workspace::buildFailed(messages, Workspace::Command::Compile)) {
        showMessages(ws, messages, kCrLf);
        return;
    }
    if (missingOutput(ws, verb, messages, {ws.executable(), ws.object()}))
        return;

    const QString exe = cmd1->FileName;
    const QString obj = base + QStringLiteral(".obj");
    QString error;
    if (!Workspace::copyReplacing(ws.executable(), exe, &error)) {
        emit note(QStringLiteral("编译成功，但无法保存到%1（%2）").arg(exe, error));
        return;
    }
    if (!Workspace::copyReplacing(ws.object(), obj, &error)) {
        emit note(QStringLiteral("编译成功，但无法保存到%1（%2）").arg(obj, error));
        return;
    }
    ws.clearBuild();
    emit report(kCompiled + kCrLf + QStringLiteral("保存到") + exe + kCrLf);
}

void BuildRun::Menu_RunEXE_Click()
{
    if (refused())
        return;
    const QString source = m_source();
    if (fullWidthFound(source))
        return;
    setBuilding(true);
    const auto done = qScopeGuard([this] { setBuilding(false); });

    const Workspace ws(m_workspaceDir());
    const QString verb = QStringLiteral("运行");
    if (!workspaceReady(ws, verb, {Workspace::buildScript(), Workspace::runScript()})
        || !lockWorkspace(ws))
        return;
    ws.clearRunFiles();
    QString messages;
    if (!build(ws, verb, source, &messages))
        return;
    if (Workspace::buildFailed(messages, Workspace::Command::Run)) {
        QFile::remove(ws.messages());
        showMessages(ws, messages, QString());
        return;
    }
    if (missingOutput(ws, verb, messages, {ws.executable()})) {
        QFile::remove(ws.messages());
        return;
    }
    emit report(kCompiled);
    startRun(ws);
}

// Marks the run, starts the run script and watches for its end: the process ending, or the
// marker gone at a tick of Timer1.
void BuildRun::startRun(const Workspace &ws)
{
    QString error;
    if (!TextFile::writeText(ws.runningMarker(), kCrLf, &error)) {
        emit note(QStringLiteral("无法运行：不能写入 %1（%2）。").arg(ws.runningMarker(), error));
        return;
    }
    const QString tag = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_runs);
    m_runTag = Workspace::runTagName() + u'=' + tag;
    m_cause = RunEnd::Cause::Program;
    QProcess *process = ws.runProcess(tag, this);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::finished, this, [this, process] { runEnded(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            runNotStarted(process);
    });
    m_run = process;
    setWatching(true);
    process->start();
}

void BuildRun::runNotStarted(QProcess *process)
{
    if (m_run != process || !m_watching)
        return;
    setWatching(false);
    process->deleteLater();
    QFile::remove(Workspace(m_workspaceDir()).runningMarker());
    emit note(QStringLiteral("无法运行：%1 不能启动。").arg(Workspace::runScript()));
}

void BuildRun::runEnded(QProcess *process)
{
    if (!m_watching || m_run != process)
        return;
    // The run script is gone, so is the run, whatever became of the marker.
    QFile::remove(Workspace(m_workspaceDir()).runningMarker());
    collectRun();
}

void BuildRun::Timer1_Timer()
{
    if (!m_watching) {
        Timer1->stop();
        return;
    }
    if (QFileInfo::exists(Workspace(m_workspaceDir()).runningMarker()))
        return;
    collectRun();
}

void BuildRun::killRun()
{
    Launcher::killTagged(m_runTag);
}

// The program goes first, so the run script can still save what it printed; the script
// itself, if it lingers, after a grace.
void BuildRun::endRun(RunEnd::Cause cause)
{
    if (!m_watching)
        return;
    if (m_cause == RunEnd::Cause::Program)
        m_cause = cause;
    killRun();
    QTimer::singleShot(kStopGraceMs, this, [run = m_run] {
        if (run)
            Launcher::killGroup(run);
    });
}

void BuildRun::stopBuild()
{
    if (m_building && m_script) {
        m_buildStopped = true;
        Launcher::killGroup(m_script);
    }
}

void BuildRun::Menu_Stop_Click()
{
    if (m_building && m_script)
        stopBuild();
    else if (m_watching)
        endRun(RunEnd::Cause::Stopped);
}

void BuildRun::stopNow()
{
    stopBuild();
    if (!m_watching)
        return;
    killRun();
    if (m_run)
        Launcher::killGroup(m_run);
    setWatching(false);
    Workspace(m_workspaceDir()).clearRunFiles();
}

void BuildRun::collectRun()
{
    setWatching(false);
    // Whatever the program left behind, a child in a session of its own too, ends with the run.
    killRun();
    const Workspace ws(m_workspaceDir());
    QString output;
    bool tooLong = false;
    if (!ws.readOutput(&output, &tooLong) && m_cause == RunEnd::Cause::Program) {
        emit note(QStringLiteral("运行失败：没有得到程序的运行结果（Result）。"));
        return;
    }
    const QString closing = RunEnd::closingLines(m_cause, ws.readRunStatus(), tooLong,
                                                 kRunLimitMs / 1000);
    emit report(kRunResult + output + closing + kCrLf);
    ws.clearRun();
    ws.clearRunFiles();
}
