#include "build/buildrun.h"

#include "build/messagepane.h"
#include "build/workspace.h"
#include "platform/commondialog.h"
#include "platform/richtextbox.h"
#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kRule = QStringLiteral("******************************************");
const QString kCompiled = QStringLiteral("\r\n              编译成功\r\n") + kRule;
const QString kRunResult = QStringLiteral("\r\n              运行结果\r\n") + kRule;

void removeAll(const QString &bin, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        QFile::remove(bin + QLatin1String(name));
}

} // namespace

BuildRun::BuildRun(RichTextBox *rt1, MessagePane *pane, QTimer *Timer1, CommonDialog *cmd1,
                   std::function<QString()> binDir, QObject *parent)
    : QObject(parent), rt1(rt1), pane(pane), Timer1(Timer1), cmd1(cmd1),
      binDir(std::move(binDir))
{
}

void BuildRun::note(const QString &line)
{
    pane->appendToPane(kCrLf + line);
}

bool BuildRun::refused()
{
    if (!busy())
        return false;
    note(QStringLiteral("正在编译或运行程序，请等它结束后再试。"));
    return true;
}

bool BuildRun::workspaceReady(const QString &bin, const QString &verb, const QStringList &scripts)
{
    const QFileInfo folder(bin);
    if (!folder.isDir() || !folder.isWritable()) {
        note(QStringLiteral("无法%1：工作文件夹 %2 不存在或不能写入。").arg(verb, bin));
        return false;
    }
    for (const QString &script : scripts) {
        if (!QFileInfo(bin + script).isFile()) {
            note(QStringLiteral("无法%1：找不到 %2。").arg(verb, bin + script));
            return false;
        }
    }
    return true;
}

// Saves the editor's text as temp.c and waits for work.sh; false (with a pane line unless the
// application is quitting) when no messages could be had.
bool BuildRun::build(const QString &bin, const QString &verb, QString *messages)
{
    QFile::remove(bin + QStringLiteral("temp.c"));
    if (!rt1->SaveFile(bin + QStringLiteral("temp.c"), 1)) {
        note(QStringLiteral("无法%1：不能写入 %2。").arg(verb, bin + QStringLiteral("temp.c")));
        return false;
    }
    // A stale "errors" must never be judged as this build's.
    removeAll(bin, {"temp.exe", "errors"});

    switch (Workspace::runScript(bin, QStringLiteral("work.sh"), kBuildLimitMs)) {
    case Workspace::ScriptEnd::Finished:
        break;
    case Workspace::ScriptEnd::NotStarted:
        note(QStringLiteral("无法%1：work.sh 不能启动。").arg(verb));
        return false;
    case Workspace::ScriptEnd::TimedOut:
        note(QStringLiteral("无法%1：编译超过 %2 秒仍未结束，已停止。")
                 .arg(verb)
                 .arg(kBuildLimitMs / 1000));
        return false;
    case Workspace::ScriptEnd::Abandoned:
        return false;
    }
    if (!Workspace::readMessages(bin + QStringLiteral("errors"), messages)) {
        note(QStringLiteral("无法%1：work.sh 没有写出编译信息（errors）。").arg(verb));
        return false;
    }
    return true;
}

void BuildRun::Menu_Compile_Click()
{
    if (refused())
        return;
    const QScopedValueRollback<bool> building(m_building, true);

    cmd1->FileName.clear();
    cmd1->Filter = QStringLiteral("EXE文件|*.exe|所有文件|*.*");
    cmd1->ShowSave();
    if (cmd1->FileName.isEmpty())
        return;
    // A name without ".exe" (or with ".EXE") builds nothing.
    QString base;
    if (!Workspace::basePath(cmd1->FileName, &base))
        return;

    const QString bin = binDir();
    const QString verb = QStringLiteral("编译");
    QString messages;
    if (!workspaceReady(bin, verb, {QStringLiteral("work.sh")}) || !build(bin, verb, &messages))
        return;
    if (Workspace::buildFailed(messages, Workspace::Command::Compile)) {
        pane->appendToPane(messages + kCrLf);
        return;
    }

    const QString exe = base + QStringLiteral(".exe");
    const QString obj = base + QStringLiteral(".obj");
    if (!Workspace::copyReplacing(bin + QStringLiteral("temp.exe"), exe)) {
        note(QStringLiteral("编译成功，但无法保存到") + exe);
        return;
    }
    if (!Workspace::copyReplacing(bin + QStringLiteral("temp.obj"), obj)) {
        note(QStringLiteral("编译成功，但无法保存到") + obj);
        return;
    }
    removeAll(bin, {"temp.exe", "temp.obj", "errors"});
    pane->appendToPane(kCompiled + kCrLf + QStringLiteral("保存到") + exe + kCrLf);
}

void BuildRun::Menu_RunEXE_Click()
{
    if (refused())
        return;
    const QScopedValueRollback<bool> building(m_building, true);

    const QString bin = binDir();
    const QString verb = QStringLiteral("运行");
    if (!workspaceReady(bin, verb, {QStringLiteral("work.sh"), QStringLiteral("run.sh")}))
        return;
    QFile::remove(bin + QStringLiteral("Running"));
    QString messages;
    if (!build(bin, verb, &messages))
        return;
    if (Workspace::buildFailed(messages, Workspace::Command::Run)) {
        QFile::remove(bin + QStringLiteral("errors"));
        pane->appendToPane(messages);
        return;
    }
    pane->appendToPane(kCompiled);
    startRun(bin);
}

// Marks the run, starts run.sh and watches for its end: the process ending, or the marker
// gone at a tick of Timer1.
void BuildRun::startRun(const QString &bin)
{
    const QString marker = bin + QStringLiteral("Running");
    if (!TextFile::writeText(marker, kCrLf)) {
        note(QStringLiteral("无法运行：不能写入 %1。").arg(marker));
        return;
    }
    QProcess *process = Workspace::scriptProcess(bin, QStringLiteral("run.sh"), this);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::finished, this, [this, process] { runEnded(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            runNotStarted(process);
    });
    m_run = process;
    m_watching = true;
    Timer1->start();
    process->start();
}

void BuildRun::runNotStarted(QProcess *process)
{
    if (m_run != process || !m_watching)
        return;
    m_watching = false;
    Timer1->stop();
    process->deleteLater();
    QFile::remove(binDir() + QStringLiteral("Running"));
    note(QStringLiteral("无法运行：run.sh 不能启动。"));
}

void BuildRun::runEnded(QProcess *process)
{
    if (!m_watching || m_run != process)
        return;
    // run.sh is gone, so is the run, whatever became of the marker.
    QFile::remove(binDir() + QStringLiteral("Running"));
    collectRun();
}

void BuildRun::Timer1_Timer()
{
    if (!m_watching) {
        Timer1->stop();
        return;
    }
    if (QFileInfo::exists(binDir() + QStringLiteral("Running")))
        return;
    collectRun();
}

void BuildRun::collectRun()
{
    m_watching = false;
    Timer1->stop();
    const QString bin = binDir();
    QString output;
    if (!Workspace::readOutput(bin + QStringLiteral("Result"), &output)) {
        note(QStringLiteral("运行失败：没有得到程序的运行结果（Result）。"));
        return;
    }
    pane->appendToPane(kRunResult + output + kCrLf);
    removeAll(bin, {"temp.exe", "temp.obj", "Result", "errors"});
}
