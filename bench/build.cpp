// F9 on hello world, from the key to the "运行结果" block in the pane, headless, against plain
// `cc temp.c -o temp.exe && ./temp.exe` in the same run; the run engine's own overhead, its
// start-to-finished time less the program's own run started by hand; and, with a desktop
// (DISPLAY set), F9's run to the first output reaching a real terminal window.
#include "app/frmmain.h"
#include "find.h"
#include "platform/ui/richtextbox.h"
#include "toolchain/buildrun.h"
#include "toolchain/run/runconsole.h"
#include "toolchain/run/runsession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

const QString kHello = QStringLiteral(
    "#include <stdio.h>\r\nint main(void)\r\n{\r\n    printf(\"Hello, world!\\n\");\r\n"
    "    return 0;\r\n}\r\n");

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void row(const char *what, const std::vector<double> &v)
{
    std::printf("%-40s %10.2f %10.2f %10.2f\n", what, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

// The compiler and the program alone, in a folder holding temp.c.
double plainCc(const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("cc temp.c -o temp.exe && ./temp.exe")});
    process.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e6;
}

// The program's own time: spawned and waited for with nothing in between.
double bareProgram(const QString &exe)
{
    const QByteArray path = exe.toLocal8Bit();
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = clock.nsecsElapsed() / 1e6;
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

double session(const QString &exe, RunSession::Input input, bool window, double *firstOutput)
{
    RunSession s;
    RunSession::Options o;
    o.dir = QFileInfo(exe).path();
    o.command = {exe};
    o.input = input;
    o.window = window;
    QElapsedTimer clock;
    bool done = false;
    double first = -1;
    QObject::connect(&s, &RunSession::finished, [&] { done = true; });
    QObject::connect(&s, &RunSession::output, [&] {
        if (first < 0)
            first = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    s.start(o);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (firstOutput)
        *firstOutput = first;
    return clock.nsecsElapsed() / 1e6;
}

double f9(QAction *runExe, const BuildRun *buildRun)
{
    QElapsedTimer clock;
    clock.start();
    runExe->trigger();
    while (buildRun->busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool desktop = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");

    // A program folder of its own, with the scripts as the build laid them out.
    QTemporaryDir folder;
    const QString programDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../wrenpad/");
    const QString bin = folder.path() + QStringLiteral("/bin/");
    QDir().mkpath(bin);
    for (const char *script : {"work.sh", "run.sh"})
        QFile::copy(programDir + QStringLiteral("bin/") + QLatin1String(script), bin + QLatin1String(script));
    qputenv("WRENPAD_RELAY_PROGRAM", (programDir + QStringLiteral("wrenpad-relay")).toLocal8Bit());

    QTemporaryDir plainFolder;
    {
        QFile hello(plainFolder.filePath(QStringLiteral("temp.c")));
        hello.open(QIODevice::WriteOnly);
        hello.write(kHello.toUtf8());
    }

    frmmain window(folder.path(), {});
    QAction *runExe = need<QAction>(&window, "Menu_RunEXE");
    const BuildRun *buildRun = need<BuildRun>(&window);
    need<RichTextBox>(&window, "rt1")->setText(kHello);
    f9(runExe, buildRun); // warm the compiler's files into the cache
    if (!need<RichTextBox>(&window, "tx1")->Text().contains(QStringLiteral("Hello, world!"))) {
        std::fprintf(stderr, "F9 did not show the program's output; is %s there?\n",
                     qPrintable(programDir));
        return 1;
    }

    std::vector<double> wrenpad, plain;
    plainCc(plainFolder.path());
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so neither always meets a warmer cache.
        if (i % 2) {
            wrenpad.push_back(f9(runExe, buildRun));
            plain.push_back(plainCc(plainFolder.path()));
        } else {
            plain.push_back(plainCc(plainFolder.path()));
            wrenpad.push_back(f9(runExe, buildRun));
        }
    }
    const QString exe = plainFolder.filePath(QStringLiteral("temp.exe"));
    std::vector<double> own, engine, pty, overhead, ptyOverhead;
    for (int i = 0; i < runs * 3; ++i) {
        own.push_back(bareProgram(exe));
        engine.push_back(session(exe, RunSession::Input::Nothing, false, nullptr));
        pty.push_back(session(exe, RunSession::Input::Terminal, false, nullptr));
        overhead.push_back(engine.back() - own.back());
        ptyOverhead.push_back(pty.back() - own.back());
    }

    std::printf("== F9 on hello world, headless, %d runs ==\n", runs);
    std::printf("%-40s %10s %10s %10s\n", "", "median ms", "min ms", "max ms");
    row("cc temp.c -o temp.exe && ./temp.exe", plain);
    row("F9 in Wrenpad, key to the run block", wrenpad);
    const double ratio = median(wrenpad) / median(plain);
    std::printf("F9 / plain cc and run %.2f  (target at most 1.30)  %s\n", ratio,
                ratio <= 1.3 ? "PASS" : "MISS");
    std::printf("\n== The run engine alone, %d runs of the built hello world ==\n", runs * 3);
    row("the program spawned by hand (baseline)", own);
    row("RunSession, no terminal, start to end", engine);
    row("RunSession, pseudo-terminal", pty);
    row("engine overhead, no terminal", overhead);
    row("engine overhead, pseudo-terminal", ptyOverhead);
    std::printf("engine overhead median %.2f ms  (target at most 10)  %s\n", median(overhead),
                median(overhead) <= 10 ? "PASS" : "MISS");

    if (desktop) {
        qputenv("DISPLAY", display);
        std::vector<double> toWindow;
        for (int i = 0; i < std::min(runs, 5); ++i) {
            RunSession s;
            RunSession::Options o;
            o.dir = plainFolder.path();
            o.command = {exe};
            o.input = RunSession::Input::Terminal;
            QEventLoop wait;
            QElapsedTimer clock;
            double ready = -1;
            clock.start();
            s.start(o);
            // The output waits for the window, then goes out with its first frame.
            if (auto *console = s.findChild<RunConsole *>())
                QObject::connect(console, &RunConsole::windowReady, &wait, [&] {
                    ready = clock.nsecsElapsed() / 1e6;
                    wait.quit();
                });
            QTimer::singleShot(15000, &wait, &QEventLoop::quit);
            wait.exec();
            if (ready < 0) {
                std::printf("the terminal window did not come up within 15 s\n");
                break;
            }
            toWindow.push_back(ready);
        }
        std::printf("\n== With a desktop: F9's run to its first output in a real terminal window ==\n");
        if (!toWindow.empty())
            row("start to the window showing the output", toWindow);
    }
    return 0;
}
