#pragma once

#include <QString>

// A lock on a file that the system itself releases when the holding process ends, however it
// ends (a crash, SIGKILL), so no lock outlives its owner. Held locks exclude each other across
// processes and between two locks of one process alike.
class ProcessLock
{
public:
    explicit ProcessLock(QString path) : m_path(std::move(path)) {}
    ~ProcessLock() { unlock(); }
    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;

    // Takes the lock without waiting; false when another holder has it or the file cannot be
    // made.
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_handle != -1; }
    QString path() const { return m_path; }

    // True while a holder, in this process or another, has the lock on path.
    static bool isHeld(const QString &path);

private:
    QString m_path;
    qintptr m_handle = -1;
};
