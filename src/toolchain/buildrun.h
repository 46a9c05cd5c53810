#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/processlock.h"
#include "toolchain/runend.h"

#include <functional>
#include <memory>

class CommonDialog;
class QProcess;
class QTimer;
class Workspace;

// Compile (F5) and run (F9) in the toolchain workspace. Owns no widget: it takes the source
// text from a provider and emits what the message pane must show. One build or watched run at
// a time; the window stays live while it waits.
class BuildRun : public QObject
{
    Q_OBJECT
public:
    // source gives the text to build; workspaceDir the workspace folder, derived at each use.
    BuildRun(std::function<QString()> source, std::function<QString()> workspaceDir,
             CommonDialog *cmd1, QObject *parent = nullptr);
    ~BuildRun() override;

    void Menu_Compile_Click();
    void Menu_RunEXE_Click();
    void Timer1_Timer();
    // Ends the build or the run in progress with all it started; the run's block follows once
    // its output is in.
    void Menu_Stop_Click();
    // Ends whatever is in progress at once, reporting nothing: Wrenpad is closing.
    void stopNow();

    // A build is waiting for the compiler, or a started program has not been collected yet.
    bool busy() const { return m_building || m_watching; }

    // How long a build may take before it is stopped.
    static constexpr int kBuildLimitMs = 120000;
    // How long a run without a terminal may take before it is stopped.
    static constexpr int kRunLimitMs = 10000;

signals:
    // One line of its own in the pane.
    void note(const QString &line);
    // The compiler's messages of a failed build, each line preceded by CR LF.
    void compilerMessages(const QString &messages);
    // A block to show as it stands: the success block, the run's result block.
    void report(const QString &block);
    void busyChanged(bool busy);

private:
    bool refused();
    bool lockWorkspace(const Workspace &ws);
    void endRun(RunEnd::Cause cause);
    void killRun();
    bool workspaceReady(const Workspace &ws, const QString &verb, const QStringList &scripts);
    bool build(const Workspace &ws, const QString &verb, const QString &source,
               QString *messages);
    bool fullWidthFound(const QString &source);
    void stopBuild();
    void showMessages(const Workspace &ws, const QString &messages, const QString &end);
    bool missingOutput(const Workspace &ws, const QString &verb, const QString &messages,
                       const QStringList &outputs);
    void startRun(const Workspace &ws);
    void runNotStarted(QProcess *process);
    void runEnded(QProcess *process);
    void collectRun();
    void setBuilding(bool building);
    void setWatching(bool watching);

    std::function<QString()> m_source;
    std::function<QString()> m_workspaceDir;
    CommonDialog *cmd1;
    QTimer *Timer1; // ticks while a run is watched, to see its marker go
    QTimer *m_runLimit;

    bool m_building = false;
    bool m_watching = false;
    bool m_buildStopped = false;
    RunEnd::Cause m_cause = RunEnd::Cause::Program;
    QPointer<QProcess> m_script; // the build script while it runs
    QPointer<QProcess> m_run;
    QString m_runTag;      // the environment entry every process of the run carries
    int m_runs = 0;
    std::unique_ptr<ProcessLock> m_lock; // held while building or running
};
