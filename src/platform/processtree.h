#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

class QProcess;

// The processes a run or a build starts, as one tree: set up in the child, measured, and
// ended together. The one place that knows how to end a program with all it started.
namespace ProcessTree {

// In a forked child before exec: a session of its own (unless a terminal's set-up already made
// one), and death with its parent, so nothing outlives a Wrenpad that was killed.
// Async-signal-safe.
void childSetup(bool newSession);

// In a build script's child before exec: childSetup(true), and a small watcher process that
// holds the read side of a pipe only Wrenpad writes to. When Wrenpad ends, killed or not, the
// pipe closes and the watcher ends the script's whole process group, the compilers it started
// included; it leaves by itself once that group is empty. prepareWatch() first, in Wrenpad.
// Async-signal-safe.
void prepareWatch();
void childSetupWatched();

// Makes Wrenpad the subreaper of what it starts (Linux): an orphan anywhere below one of its
// processes becomes Wrenpad's child instead of init's, so a run's processes that left its group,
// its session and its environment are still found. Once is enough; later calls do nothing.
void adoptOrphans();

// Collects the orphans Wrenpad adopted that have ended.
void reapOrphans();

// A process Wrenpad started itself (not an orphan it adopted), known until it has ended.
void own(QProcess *process);
void own(qint64 pid);

// The system's clock for process start times.
qint64 now();

// Where the system's process numbers and its clock stood before a tree was started: whatever
// the tree starts is numbered and started after it.
struct Mark
{
    qint64 lastPid = -1; // -1: unknown, every process is looked at
    qint64 pidMax = 0;
    qint64 forks = -1;   // processes and threads started since the system booted
    qint64 started = -1; // now() at the mark; -1: no orphans are looked for
};
Mark mark();

// Kills the process group `leader` leads, and every process of this user whose environment
// holds `entry` ("NAME=value"), again and again until none is left, so children that forked
// meanwhile or left the group and session go too. Given the mark taken before the tree was
// started, also every process below `leader`, and every orphan Wrenpad adopted since then with
// all below it: what a program cannot shed by leaving its group or emptying its environment;
// and the environments read are only those of processes numbered since the mark, as long as
// fewer processes were started since than there are numbers. The orphans killed are reaped.
// Returns how many were killed.
int kill(qint64 leader, const QString &entry, const Mark &since = {});

// The resident memory of a process in bytes; -1 when it cannot be read.
qint64 residentBytes(qint64 pid);

// The environment with the C library told to leave the program's output unbuffered, so
// what it printed before a crash is never lost; unchanged where that cannot be done.
QProcessEnvironment unbuffered(QProcessEnvironment environment);

// The system's name of a signal ("SEGV"), without "SIG".
QString signalName(int signal);

} // namespace ProcessTree
