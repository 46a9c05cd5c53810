#include "platform/processtree.h"

#include <QDir>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ProcessTree {

void childSetup(bool newSession)
{
    if (newSession)
        ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died between the fork and the prctl.
    if (::getppid() == 1)
        ::_exit(127);
}

namespace {

// Held by Wrenpad alone: its end, however it comes, closes the write side.
int g_lifeline[2] = {-1, -1};

} // namespace

void prepareWatch()
{
    if (g_lifeline[0] < 0 && ::pipe2(g_lifeline, O_CLOEXEC) != 0)
        g_lifeline[0] = g_lifeline[1] = -1;
}

void childSetupWatched()
{
    childSetup(true);
    const int lifeline = g_lifeline[0];
    if (lifeline < 0)
        return;
    const pid_t group = ::getpid();
    // Forked twice, so the watcher is no child of the script, whose "wait" would wait for it.
    const pid_t middle = ::fork();
    if (middle > 0) {
        ::waitpid(middle, nullptr, 0);
        return; // the script goes on to its exec
    }
    if (middle < 0 || ::fork() != 0)
        ::_exit(0);
    // The watcher: in a group of its own, holding only the lifeline, never exec'd.
    ::setpgid(0, 0);
    if (lifeline > 3)
        ::syscall(SYS_close_range, 3u, unsigned(lifeline - 1), 0u);
    ::syscall(SYS_close_range, unsigned(lifeline + 1), ~0u, 0u);
    for (;;) {
        pollfd fd{lifeline, POLLIN, 0};
        const int ready = ::poll(&fd, 1, 200);
        if (ready > 0) {
            ::kill(-group, SIGKILL); // Wrenpad is gone
            ::_exit(0);
        }
        if (::kill(-group, 0) != 0 && errno == ESRCH)
            ::_exit(0); // the build ended, all of it
    }
}

namespace {

QSet<qint64> &owned()
{
    static QSet<qint64> pids;
    return pids;
}

QSet<qint64> &toReap()
{
    static QSet<qint64> pids;
    return pids;
}

// Collects the dead among the adopted, now and for a moment after a kill.
void reap(int rounds)
{
    auto &pids = toReap();
    for (auto it = pids.begin(); it != pids.end();) {
        int status = 0;
        const pid_t done = ::waitpid(pid_t(*it), &status, WNOHANG);
        if (done == pid_t(*it) || (done < 0 && errno == ECHILD))
            it = pids.erase(it);
        else
            ++it;
    }
    if (!pids.isEmpty() && rounds > 0)
        QTimer::singleShot(20, [rounds] { reap(rounds - 1); });
}

struct Proc
{
    qint64 parent = 0;
    qint64 started = 0;
    char state = 0;
};

// Every process's parent, start time and state, from /proc/PID/stat.
QHash<qint64, Proc> processes()
{
    QHash<qint64, Proc> all;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : pids) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name in parentheses may hold anything: the fields start after its last ')'.
        const int close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 20)
            continue;
        // After the name: state, ppid, …, starttime as the 20th.
        all.insert(pid, {fields[1].toLongLong(), fields[19].toLongLong(), fields[0].isEmpty() ? char(0) : fields[0].at(0)});
    }
    return all;
}

// The run's processes below `leader` and below each orphan adopted since `since`.
int killAdopted(qint64 leader, qint64 since)
{
    const qint64 self = ::getpid();
    int killed = 0;
    for (int round = 0; round < 50; ++round) {
        const QHash<qint64, Proc> all = processes();
        QHash<qint64, QList<qint64>> children;
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            children[it->parent].append(it.key());
        QList<qint64> roots;
        if (leader > 0)
            roots.append(leader);
        for (qint64 child : children.value(self)) {
            const Proc &p = all[child];
            if (owned().contains(child))
                continue;
            if (p.state == 'Z')
                toReap().insert(child); // an orphan that ended on its own
            else if (p.started >= since)
                roots.append(child);
        }
        int found = 0;
        QSet<qint64> seen;
        while (!roots.isEmpty()) {
            const qint64 pid = roots.takeLast();
            if (pid == self || seen.contains(pid))
                continue;
            seen.insert(pid);
            roots += children.value(pid);
            const Proc p = all.value(pid);
            if (p.state == 'Z' || !all.contains(pid))
                continue;
            if (::kill(pid_t(pid), SIGKILL) == 0) {
                ++found;
                if (p.parent == self && !owned().contains(pid))
                    toReap().insert(pid);
            }
        }
        killed += found;
        if (found == 0)
            break;
    }
    reap(50);
    return killed;
}

qint64 readNumber(const char *path)
{
    char text[32] = {};
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    char *end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return end == text ? -1 : qint64(value);
}

// A file of /proc read whole with plain system calls (no Qt objects on this hot path); the
// path is taken relative to dirFd.
bool readWhole(int dirFd, const char *path, QByteArray *out)
{
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out->append(buffer, n);
    }
    ::close(fd);
    return true;
}

// How many processes and threads the system has started since it booted: every process
// number handed out since a mark comes from one of them.
qint64 forksSinceBoot()
{
    QByteArray text;
    if (!readWhole(AT_FDCWD, "/proc/stat", &text))
        return -1;
    const qsizetype at = text.indexOf("\nprocesses ");
    if (at < 0)
        return -1;
    char *end = nullptr;
    const char *digits = text.constData() + at + 11;
    const long long value = std::strtoll(digits, &end, 10);
    return end == digits ? -1 : qint64(value);
}

// Whether /proc numbers processes as this process sees them (not another namespace's).
bool procIsOurs()
{
    char self[32] = {};
    const ssize_t n = ::readlink("/proc/self", self, sizeof self - 1);
    return n > 0 && std::strtoll(self, nullptr, 10) == ::getpid();
}

// Whether the process's environment (NUL-separated entries) holds the entry.
bool environmentHolds(int dirFd, const char *pid, const QByteArray &wanted)
{
    char path[48];
    std::snprintf(path, sizeof path, "%s/environ", pid);
    QByteArray block;
    if (!readWhole(dirFd, path, &block))
        return false;
    for (qsizetype at = 0; at < block.size();) {
        qsizetype end = block.indexOf('\0', at);
        if (end < 0)
            end = block.size();
        if (end - at == wanted.size() && std::memcmp(block.constData() + at, wanted.constData(), size_t(wanted.size())) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

int killTagged(const QByteArray &wanted, const Mark &since)
{
    int killed = 0;
    const pid_t self = ::getpid();
    bool recent = since.lastPid >= 0 && since.pidMax > 0 && procIsOurs();
    // A forking program may add a child between the scan and the kill: scan until none is left.
    for (int round = 0; round < 50; ++round) {
        qint64 last = -1;
        if (recent) {
            last = readNumber("/proc/sys/kernel/ns_last_pid");
            const qint64 forks = forksSinceBoot() - since.forks;
            // Fewer new processes than numbers: the numbers cannot have come round past the mark.
            recent = last >= 0 && since.forks >= 0 && forks >= 0 && forks < since.pidMax / 2;
        }
        // Numbered since the mark, counting on past pid_max back from the lowest numbers.
        const auto sinceMark = [&](qint64 pid) {
            const qint64 span = (last - since.lastPid + since.pidMax) % since.pidMax;
            const qint64 at = (pid - since.lastPid + since.pidMax) % since.pidMax;
            return at > 0 && at <= span;
        };
        DIR *proc = ::opendir("/proc");
        if (!proc)
            break;
        int found = 0;
        while (const dirent *entry = ::readdir(proc)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
                continue;
            const qint64 pid = std::strtoll(entry->d_name, nullptr, 10);
            if (pid == self || (recent && !sinceMark(pid)))
                continue;
            if (!environmentHolds(::dirfd(proc), entry->d_name, wanted))
                continue;
            if (::kill(pid_t(pid), SIGKILL) == 0)
                ++found;
        }
        ::closedir(proc);
        killed += found;
        if (found == 0)
            break;
    }
    return killed;
}

} // namespace

Mark mark()
{
    Mark m;
    m.forks = forksSinceBoot();
    m.pidMax = readNumber("/proc/sys/kernel/pid_max");
    m.lastPid = m.pidMax > 0 ? readNumber("/proc/sys/kernel/ns_last_pid") : -1;
    m.started = now();
    return m;
}

int kill(qint64 leader, const QString &entry, const Mark &since)
{
    int killed = 0;
    if (leader > 0 && ::kill(-pid_t(leader), SIGKILL) == 0)
        ++killed;
    if (since.started >= 0)
        killed += killAdopted(leader, since.started);
    if (!entry.isEmpty())
        killed += killTagged(entry.toLocal8Bit(), since);
    return killed;
}

void reapOrphans()
{
    const qint64 self = ::getpid();
    const QHash<qint64, Proc> all = processes();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it->parent == self && it->state == 'Z' && !owned().contains(it.key()))
            toReap().insert(it.key());
    reap(0);
}

void adoptOrphans()
{
    static const bool done = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    Q_UNUSED(done);
}

void own(qint64 pid)
{
    if (pid > 0)
        owned().insert(pid);
}

void own(QProcess *process)
{
    const qint64 pid = process->processId();
    if (pid <= 0)
        return;
    owned().insert(pid);
    // Forgotten once Qt has collected it: the number may then be given to another process.
    QObject::connect(process, &QProcess::finished, process, [pid] { owned().remove(pid); });
    QObject::connect(process, &QProcess::errorOccurred, process, [pid, process](QProcess::ProcessError) {
        if (process->state() == QProcess::NotRunning)
            owned().remove(pid);
    });
}

qint64 now()
{
    // The kernel counts a process's start in clock ticks since boot.
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return qint64(boot.tv_sec) * ticks + qint64(boot.tv_nsec) * ticks / 1000000000 - 1;
}

qint64 residentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    bool ok = false;
    const qint64 pages = fields.value(1).toLongLong(&ok);
    return ok ? pages * ::sysconf(_SC_PAGESIZE) : -1;
}

QProcessEnvironment unbuffered(QProcessEnvironment environment)
{
    static const QString library = [] {
        for (const char *path : {"/usr/libexec/coreutils/libstdbuf.so",
                                 "/usr/lib/coreutils/libstdbuf.so"})
            if (QFileInfo(QString::fromLatin1(path)).isFile())
                return QString::fromLatin1(path);
        return QString();
    }();
    if (library.isEmpty())
        return environment;
    const QString preload = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       preload.isEmpty() ? library : library + u' ' + preload);
    environment.insert(QStringLiteral("_STDBUF_O"), QStringLiteral("0"));
    environment.insert(QStringLiteral("_STDBUF_E"), QStringLiteral("0"));
    // A program built with the address checks would refuse a library loaded before theirs.
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.contains(QLatin1String("verify_asan_link_order")))
        asan += QLatin1String(asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0");
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    return environment;
}

QString signalName(int signal)
{
    const char *abbrev = ::sigabbrev_np(signal);
    return abbrev ? QString::fromLatin1(abbrev) : QString::number(signal);
}

} // namespace ProcessTree
