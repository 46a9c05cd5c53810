#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

// The processes a run or a build starts, as one tree: set up in the child, measured, and
// ended together. The one place that knows how to end a program with all it started.
namespace ProcessTree {

// In a forked child before exec: a session of its own (unless a terminal's set-up already made
// one), and death with its parent, so nothing outlives a Wrenpad that was killed.
// Async-signal-safe.
void childSetup(bool newSession);

// Where the system's process numbers stood before a tree was started: whatever the tree
// starts is numbered after it, so ending the tree soon after need not read the environment of
// every process.
struct Mark
{
    qint64 lastPid = -1; // -1: unknown, every process is looked at
    qint64 pidMax = 0;
    qint64 forks = -1;   // processes and threads started since the system booted
};
Mark mark();

// Kills the process group `leader` leads, and every process of this user whose environment
// holds `entry` ("NAME=value"), again and again until none is left, so children that forked
// meanwhile or left the group and session go too. Given the mark taken before the tree was
// started, only processes numbered since are looked at, as long as fewer processes were
// started since than there are numbers. Returns how many were killed.
int kill(qint64 leader, const QString &entry, const Mark &since = {});

// The resident memory of a process in bytes; -1 when it cannot be read.
qint64 residentBytes(qint64 pid);

// The environment with the C library told to leave the program's output unbuffered, so
// what it printed before a crash is never lost; unchanged where that cannot be done.
QProcessEnvironment unbuffered(QProcessEnvironment environment);

// The system's name of a signal ("SEGV"), without "SIG".
QString signalName(int signal);

} // namespace ProcessTree
