// Runs the two start-up probes in turns and compares Wrenpad with a bare Qt window.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

struct Run
{
    double startupMs = 0;
    double peakMiB = 0;
    double idleMiB = 0;
};

struct Case
{
    QString name;
    QString program;
    QStringList arguments;
    QList<Run> runs;
    int failures = 0;
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Wall time from just before the spawn until the probe's "painted" line arrives.
bool runOnce(const Case &c, const QProcessEnvironment &env, Run *out)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(c.program, c.arguments);
    QByteArray seen;
    while (!seen.contains("painted\n")) {
        if (!p.waitForReadyRead(30000)) {
            p.kill();
            p.waitForFinished();
            std::fprintf(stderr, "%s: no first paint (%s)\n", qPrintable(c.name),
                         p.readAllStandardError().left(400).constData());
            return false;
        }
        seen += p.readAllStandardOutput();
    }
    out->startupMs = clock.nsecsElapsed() / 1e6;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    seen += p.readAllStandardOutput();
    const auto m = QRegularExpression(QStringLiteral("VmHWM_kB=(\\d+) VmRSS_kB=(\\d+)"))
                       .match(QString::fromLatin1(seen));
    if (!m.hasMatch())
        return false;
    out->peakMiB = m.captured(1).toDouble() / 1024;
    out->idleMiB = m.captured(2).toDouble() / 1024;
    return true;
}

// A private X server with a window manager, so mapping, maximizing and exposure are real.
class XSession
{
public:
    ~XSession()
    {
        for (QProcess *p : {&wm, &server}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
    }

    QString start(QProcessEnvironment *env)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return {};
        int n = 99;
        while (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
               || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            ++n;
        const QString display = QStringLiteral(":%1").arg(n);
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        if (!server.waitForStarted())
            return {};
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (!waitFor([&] { return QFileInfo::exists(socket) || server.state() != QProcess::Running; })
            || server.state() != QProcess::Running)
            return {};
        env->insert(QStringLiteral("DISPLAY"), display);
        env->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QString described = QStringLiteral("Xvfb %1 1280x800x24").arg(display);

        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            return described + QStringLiteral(", no window manager (openbox not installed)");
        wm.setProcessEnvironment(*env);
        wm.setStandardOutputFile(QProcess::nullDevice());
        wm.setStandardErrorFile(QProcess::nullDevice());
        wm.start(openbox, {});
        if (!wm.waitForStarted())
            return described + QStringLiteral(", no window manager (openbox did not start)");
        // The manager is ready once it publishes its desktops on the root window.
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (!xdotool.isEmpty()) {
            waitFor([&] {
                QProcess q;
                q.setProcessEnvironment(*env);
                q.start(xdotool, {QStringLiteral("get_num_desktops")});
                return q.waitForFinished(2000) && q.exitCode() == 0;
            });
        } else {
            QThread::msleep(1000);
        }
        return described + QStringLiteral(" with openbox");
    }

private:
    template <typename Ready>
    static bool waitFor(Ready ready)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (ready())
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    QProcess server, wm;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString here = QCoreApplication::applicationDirPath();
    int runs = 7;
    QString programDir = QDir::cleanPath(here + QStringLiteral("/../wrenpad"));
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--program-dir"))
            programDir = args[i + 1];
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    XSession x;
    QString where;
    if (env.contains(QStringLiteral("DISPLAY")) && !env.value(QStringLiteral("DISPLAY")).isEmpty()) {
        where = QStringLiteral("the existing display %1").arg(env.value(QStringLiteral("DISPLAY")));
    } else {
        where = x.start(&env);
        if (where.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            where = QStringLiteral("QT_QPA_PLATFORM=offscreen (NOTE: no X server could be started; "
                                   "figures leave out real window-system costs)");
        }
    }

    Case wrenpad{QStringLiteral("wrenpad"), here + QStringLiteral("/bench_startup_wrenpad"),
                 {programDir}, {}, 0};
    Case bare{QStringLiteral("bare"), here + QStringLiteral("/bench_startup_bare"), {}, {}, 0};

    std::printf("== Start-up: first painted main window, and memory 300 ms later ==\n");
    std::printf("Display: %s\n", qPrintable(where));
    std::printf("Program folder: %s\n", qPrintable(programDir));
    std::printf("Runs: %d per case, interleaved (order alternates), after 1 uncounted warm-up each\n",
                runs);
    std::fflush(stdout);

    Run scratch;
    runOnce(wrenpad, env, &scratch); // warm-up: file cache, font cache
    runOnce(bare, env, &scratch);
    for (int i = 0; i < runs; ++i) {
        Case *order[2] = {&wrenpad, &bare};
        if (i % 2)
            std::swap(order[0], order[1]);
        for (Case *c : order) {
            Run r;
            if (runOnce(*c, env, &r))
                c->runs.append(r);
            else
                ++c->failures;
        }
    }

    std::printf("%-8s %31s %15s %15s\n", "case", "start-up ms (median/min/max)", "peak RSS MiB",
                "idle RSS MiB");
    struct Summary { double startup = 0, peak = 0, idle = 0; };
    auto summarise = [](const Case &c) {
        QList<double> s, p, i;
        for (const Run &r : c.runs) {
            s << r.startupMs;
            p << r.peakMiB;
            i << r.idleMiB;
        }
        Summary sum{median(s), median(p), median(i)};
        if (c.runs.isEmpty()) {
            std::printf("%-8s  no successful run (%d failed)\n", qPrintable(c.name), c.failures);
        } else {
            std::printf("%-8s %13.1f / %6.1f / %6.1f %15.1f %15.1f", qPrintable(c.name), sum.startup,
                        *std::min_element(s.begin(), s.end()), *std::max_element(s.begin(), s.end()),
                        sum.peak, sum.idle);
            std::printf(c.failures ? "   (%d runs failed)\n" : "\n", c.failures);
        }
        return sum;
    };
    const Summary b = summarise(bare);
    const Summary w = summarise(wrenpad);
    if (bare.runs.isEmpty() || wrenpad.runs.isEmpty())
        return 1;

    const double startupRatio = w.startup / b.startup;
    const double memoryRatio = w.idle / b.idle;
    std::printf("wrenpad / bare  median start-up %.2f  (target at most 2.00)  %s\n", startupRatio,
                startupRatio <= 2.0 ? "PASS" : "MISS");
    std::printf("wrenpad / bare  idle memory     %.2f  (target at most 1.50)  %s\n", memoryRatio,
                memoryRatio <= 1.5 ? "PASS" : "MISS");
    return 0;
}
