#include "platform/processtree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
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

// How many processes and threads the system has started since it booted: every process
// number handed out since a mark comes from one of them.
qint64 forksSinceBoot()
{
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    QByteArray text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    ::close(fd);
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
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray block;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        block.append(buffer, n);
    }
    ::close(fd);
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
    return m;
}

int kill(qint64 leader, const QString &entry, const Mark &since)
{
    int killed = 0;
    if (leader > 0 && ::kill(-pid_t(leader), SIGKILL) == 0)
        ++killed;
    if (!entry.isEmpty())
        killed += killTagged(entry.toLocal8Bit(), since);
    return killed;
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
