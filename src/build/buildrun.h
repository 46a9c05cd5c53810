#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class CommonDialog;
class MessagePane;
class QProcess;
class QTimer;
class RichTextBox;

// Compile (F5) and run (F9) in the toolchain workspace, reporting in the message pane.
// One build or watched run at a time; the window stays live while it waits.
class BuildRun : public QObject
{
    Q_OBJECT
public:
    BuildRun(RichTextBox *rt1, MessagePane *pane, QTimer *Timer1, CommonDialog *cmd1,
             std::function<QString()> binDir, QObject *parent = nullptr);

    void Menu_Compile_Click();
    void Menu_RunEXE_Click();
    void Timer1_Timer();

    // A build is waiting for the compiler, or a started program has not been collected yet.
    bool busy() const { return m_building || m_watching; }

    // How long a build may take before it is stopped.
    static constexpr int kBuildLimitMs = 120000;

private:
    bool refused();
    bool workspaceReady(const QString &bin, const QString &verb, const QStringList &scripts);
    bool build(const QString &bin, const QString &verb, QString *messages);
    void startRun(const QString &bin);
    void runNotStarted(QProcess *process);
    void runEnded(QProcess *process);
    void collectRun();
    void note(const QString &line);

    RichTextBox *rt1;
    MessagePane *pane;
    QTimer *Timer1;
    CommonDialog *cmd1;
    std::function<QString()> binDir;

    bool m_building = false;
    bool m_watching = false;
    QPointer<QProcess> m_run;
};
