// F9 with the runtime checks, on hello world and on a 200-line program, from the key to the
// "运行结果" block, against `cc -g -fsanitize=address,undefined` plus the run and against plain
// `cc` plus the run; and the time from a crash to its explanation in the pane, values included.
#include "find.h"
#include "platform/ui/richtextbox.h"
#include "toolchain/buildrun.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kHello = QStringLiteral(
    "#include <stdio.h>\nint main(void)\n{\n    printf(\"Hello, world!\\n\");\n    return 0;\n}\n");

const QString kOutOfBounds = QStringLiteral(
    "#include <stdio.h>\nint main(void)\n{\n    int a[10], i, n = 10;\n"
    "    for (i = 0; i <= n; i++)\n        a[i] = i * i;\n    printf(\"%d\\n\", a[3]);\n"
    "    return 0;\n}\n");

// About 200 lines of the kind students write: small functions, loops, arrays, output.
QString twoHundredLines()
{
    QString s = QStringLiteral("#include <stdio.h>\n#include <string.h>\n\n");
    for (int f = 0; f < 18; ++f)
        s += QStringLiteral("int step%1(int *a, int n)\n{\n    int i, s = 0;\n"
                            "    for (i = 0; i < n; i++) {\n        a[i] = (a[i] * %2 + i) % 1000;\n"
                            "        s += a[i] % 7;\n    }\n    if (s > 100)\n        s -= 100;\n"
                            "    return s;\n}\n")
                 .arg(f)
                 .arg(f + 2);
    s += QStringLiteral("int main(void)\n{\n    int a[20], i, total = 0;\n    char name[16];\n"
                        "    strcpy(name, \"sum\");\n    for (i = 0; i < 20; i++)\n        a[i] = i;\n");
    for (int f = 0; f < 18; ++f)
        s += QStringLiteral("    total += step%1(a, 20);\n").arg(f);
    s += QStringLiteral("    printf(\"%s = %d\\n\", name, total);\n    return 0;\n}\n");
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double shell(const QString &folder, const QString &command)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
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

void row(const char *what, const std::vector<double> &v)
{
    std::printf("%-44s %10.1f %10.1f %10.1f\n", what, median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 7;

    QTemporaryDir folder;
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/../wrenpad/bin/");
    const QString bin = folder.path() + QStringLiteral("/bin/");
    QDir().mkpath(bin);
    for (const char *file : {"work.sh", "run.sh", "runcheck.c", "runtime.txt"})
        QFile::copy(shipped + QLatin1String(file), bin + QLatin1String(file));
    QTemporaryDir plainFolder;

    frmmain window(folder.path(), {});
    QAction *runExe = need<QAction>(&window, "Menu_RunEXE");
    const BuildRun *buildRun = need<BuildRun>(&window);
    RichTextBox *rt1 = need<RichTextBox>(&window, "rt1");
    RichTextBox *tx1 = need<RichTextBox>(&window, "tx1");

    struct Program
    {
        const char *name;
        QString source;
        QString output; // what a clean run to its end prints
    };
    const QList<Program> programs{{"hello world", kHello, QStringLiteral("Hello, world!")},
                                  {"200 lines", twoHundredLines(), QStringLiteral("sum = ")}};
    for (const auto &[name, source, output] : programs) {
        rt1->setText(QString(source).replace(u'\n', QStringLiteral("\r\n")));
        QFile c(plainFolder.filePath(QStringLiteral("prog.c")));
        c.open(QIODevice::WriteOnly);
        c.write(source.toUtf8());
        c.close();
        const qsizetype before = tx1->Text().size();
        f9(runExe, buildRun); // warm the compiler's files and the check helper
        const QString shown = tx1->Text().mid(before);
        // A clean run to its end: a program the checks stop measures the debugger instead.
        if (!shown.contains(QStringLiteral("运行结果")) || shown.contains(QStringLiteral("错误"))
            || !shown.contains(output)) {
            std::fprintf(stderr, "F9 on %s did not run:%s\n", name, qPrintable(shown));
            return 1;
        }
        const QString checkedCc =
            QStringLiteral("cc -g -fsanitize=address,undefined prog.c -o prog && ./prog");
        const QString plainCc = QStringLiteral("cc prog.c -o prog && ./prog");
        std::vector<double> wrenpad, checked, plain;
        for (int i = 0; i < runs; ++i) {
            if (i % 2) {
                wrenpad.push_back(f9(runExe, buildRun));
                checked.push_back(shell(plainFolder.path(), checkedCc));
                plain.push_back(shell(plainFolder.path(), plainCc));
            } else {
                plain.push_back(shell(plainFolder.path(), plainCc));
                checked.push_back(shell(plainFolder.path(), checkedCc));
                wrenpad.push_back(f9(runExe, buildRun));
            }
        }
        std::printf("== F9 with the runtime checks on %s: key to the output block, headless, %d runs ==\n",
                    name, runs);
        std::printf("%-44s %10s %10s %10s\n", "", "median ms", "min ms", "max ms");
        row("cc -g -fsanitize=address,undefined + run", checked);
        row("cc + run (no checks)", plain);
        row("F9 in Wrenpad", wrenpad);
        const double ratio = median(wrenpad) / median(checked);
        std::printf("F9 / checked cc and run %.2f  (target at most 1.30)  %s\n", ratio,
                    ratio <= 1.3 ? "PASS" : "MISS");
        std::printf("F9 / plain cc and run %.2f  (what the checks and Wrenpad cost together)\n",
                    median(wrenpad) / median(plain));
        std::printf("checked cc / plain cc %.2f  (what the checks alone cost)\n\n",
                    median(checked) / median(plain));
    }

    // From the moment the stopped program announces its report to the explanation in the pane.
    QDateTime crashed;
    QFileSystemWatcher watcher({bin});
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] {
        for (const QFileInfo &held : QDir(bin).entryInfoList({QStringLiteral("report.*.held")}))
            if (!crashed.isValid())
                crashed = held.lastModified();
    });
    rt1->setText(QString(kOutOfBounds).replace(u'\n', QStringLiteral("\r\n")));
    std::vector<double> explain;
    int withValues = 0;
    for (int i = 0; i < runs; ++i) {
        crashed = QDateTime();
        const qsizetype before = tx1->Text().size();
        runExe->trigger();
        while (buildRun->busy() && !tx1->Text().mid(before).contains(QStringLiteral("第 6 行：数组 a 越界")))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QDateTime shown = QDateTime::currentDateTime();
        while (buildRun->busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!tx1->Text().mid(before).contains(QStringLiteral("第 6 行：数组 a 越界"))) {
            std::printf("no explanation:%s\n", qPrintable(tx1->Text().mid(before)));
            continue;
        }
        if (tx1->Text().mid(before).contains(QStringLiteral("当时：i = 10，n = 10")))
            ++withValues;
        if (crashed.isValid())
            explain.push_back(crashed.msecsTo(shown));
    }
    std::printf("== Crash to explanation in the pane (out-of-bounds loop, values read by gdb), %d runs ==\n",
                runs);
    if (explain.empty()) {
        std::printf("the stopped program was never seen\n");
        return 1;
    }
    row("report complete -> explanation with values", explain);
    std::printf("runs whose explanation had the values: %d of %d\n", withValues, runs);
    std::printf("median %.0f ms  (target at most 1000)  %s\n", median(explain),
                median(explain) <= 1000 ? "PASS" : "MISS");
    return 0;
}
