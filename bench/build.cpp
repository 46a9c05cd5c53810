// F9 on hello world, from the key to the "运行结果" block in the pane, against running the same
// work.sh and run.sh back to back by hand in the same folder, and against plain
// `cc hello.c -o hello && ./hello`: what the toolchain scripts cost beyond the compiler.
#include "app/frmmain.h"
#include "find.h"
#include "toolchain/buildrun.h"
#include "platform/richtextbox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kHello = QStringLiteral(
    "#include <stdio.h>\r\nint main(void)\r\n{\r\n    printf(\"Hello, world!\\n\");\r\n"
    "    return 0;\r\n}\r\n");

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What F9 would do by hand: the source is in place; mark the run, build, run.
double bareScripts(const QString &bin, QStringList scripts = {"work.sh", "run.sh"})
{
    QElapsedTimer clock;
    clock.start();
    QFile marker(bin + QStringLiteral("Running"));
    marker.open(QIODevice::WriteOnly);
    marker.close();
    for (const QString &script : scripts) {
        QProcess process;
        process.setWorkingDirectory(bin);
        process.start(QStringLiteral("/bin/sh"), {script});
        process.waitForFinished(-1);
    }
    return clock.nsecsElapsed() / 1e6;
}

// The compiler and the program alone, in a folder holding hello.c.
double plainCc(const QString &folder,
               const QString &command = QStringLiteral("cc hello.c -o hello && ./hello"))
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    process.waitForFinished(-1);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 9;

    // A program folder of its own, with the scripts as the build laid them out.
    QTemporaryDir folder;
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/../wrenpad/bin/");
    const QString bin = folder.path() + QStringLiteral("/bin/");
    QDir().mkpath(bin);
    for (const char *script : {"work.sh", "run.sh"})
        QFile::copy(shipped + QLatin1String(script), bin + QLatin1String(script));

    QTemporaryDir plainFolder;
    {
        QFile hello(plainFolder.filePath(QStringLiteral("hello.c")));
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
                     qPrintable(shipped));
        return 1;
    }

    std::vector<double> bare, wrenpad, plain, buildScript, compiler;
    plainCc(plainFolder.path());
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so neither always meets a warmer cache.
        if (i % 2) {
            wrenpad.push_back(f9(runExe, buildRun));
            bare.push_back(bareScripts(bin));
            plain.push_back(plainCc(plainFolder.path()));
            compiler.push_back(plainCc(plainFolder.path(), QStringLiteral("cc hello.c -o hello")));
            buildScript.push_back(bareScripts(bin, {QStringLiteral("work.sh")}));
        } else {
            buildScript.push_back(bareScripts(bin, {QStringLiteral("work.sh")}));
            compiler.push_back(plainCc(plainFolder.path(), QStringLiteral("cc hello.c -o hello")));
            plain.push_back(plainCc(plainFolder.path()));
            bare.push_back(bareScripts(bin));
            wrenpad.push_back(f9(runExe, buildRun));
        }
    }

    const double bareMs = median(bare), f9Ms = median(wrenpad), ratio = f9Ms / bareMs;
    std::printf("== F9 on hello world: key to the output block in the pane, headless, %d runs ==\n",
                runs);
    std::printf("%-34s %10s %10s %10s\n", "", "median ms", "min ms", "max ms");
    const double plainMs = median(plain), plainRatio = f9Ms / plainMs;
    std::printf("%-34s %10.1f %10.1f %10.1f\n", "cc hello.c && ./hello (baseline)", plainMs,
                *std::min_element(plain.begin(), plain.end()),
                *std::max_element(plain.begin(), plain.end()));
    std::printf("%-34s %10.1f %10.1f %10.1f\n", "work.sh + run.sh by hand (baseline)", bareMs,
                *std::min_element(bare.begin(), bare.end()),
                *std::max_element(bare.begin(), bare.end()));
    std::printf("%-34s %10.1f %10.1f %10.1f\n", "F9 in Wrenpad", f9Ms,
                *std::min_element(wrenpad.begin(), wrenpad.end()),
                *std::max_element(wrenpad.begin(), wrenpad.end()));
    std::printf("F9 / bare scripts %.2f  (target at most 1.50)  %s\n", ratio,
                ratio <= 1.5 ? "PASS" : "MISS");
    std::printf("F9 / plain cc and run %.2f  (target at most 1.30)  %s\n", plainRatio,
                plainRatio <= 1.3 ? "PASS" : "MISS");
    // Where the difference lies: the build script against the compiler alone.
    std::printf("work.sh alone %.1f ms / cc hello.c -o hello %.1f ms = %.2f\n", median(buildScript),
                median(compiler), median(buildScript) / median(compiler));
    return 0;
}
