// The run engine without a window: real programs built by the system's C compiler, run on a
// real pseudo-terminal or with given input, ended by themselves, by limits and by Stop.
#include "support/faketerminal.h"
#include "support/files.h"
#include "toolchain/run/runconsole.h"
#include "toolchain/run/runsession.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

using End = RunSession::Result::End;

// Processes still carrying a tag of this test's sessions.
int tagged()
{
    const QByteArray prefix = "WRENPAD_RUN=" + QByteArray::number(QCoreApplication::applicationPid())
        + '-';
    int left = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly))
            for (const QByteArray &entry : environ.readAll().split('\0'))
                left += entry.startsWith(prefix);
    }
    return left;
}

struct Runner
{
    QTemporaryDir dir;
    RunSession session;
    QSignalSpy finished{&session, &RunSession::finished};

    // Builds the C source (GB18030 string literals, as the workspace builds them).
    QString build(const QByteArray &source)
    {
        const QString c = dir.filePath(QStringLiteral("p.c"));
        const QString exe = dir.filePath(QStringLiteral("p.exe"));
        writeBytes(c, source);
        QProcess cc;
        cc.start(QStringLiteral("cc"), {QStringLiteral("-finput-charset=UTF-8"),
                                        QStringLiteral("-fexec-charset=GB18030"),
                                        QStringLiteral("-o"), exe, c});
        if (!cc.waitForFinished(60000) || cc.exitCode() != 0)
            qFatal("cc failed: %s", cc.readAllStandardError().constData());
        return exe;
    }
    RunSession::Options options(const QByteArray &source)
    {
        RunSession::Options o;
        o.dir = dir.path();
        o.command = {build(source)};
        o.timeLimitMs = 20000;
        return o;
    }
    RunSession::Result run(const RunSession::Options &o)
    {
        session.start(o);
        if (finished.isEmpty() && !finished.wait(30000))
            qFatal("the run never finished");
        return finished.first().first().value<RunSession::Result>();
    }
};

QByteArray program(const char *body, const char *before = "")
{
    return QByteArray("#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"
                      "#include <signal.h>\n#include <unistd.h>\n")
        + before + "\nint main(void)\n{\n" + body + "\n}\n";
}

} // namespace

class TestRunSession : public QObject
{
    Q_OBJECT
private slots:
    void ends_data();
    void ends();
    void limitsEndTheRun_data();
    void limitsEndTheRun();
    void stopEndsEveryProcess();
    void escapedProcessEndsWithTheRun_data();
    void escapedProcessEndsWithTheRun();
    void beforeEndSeesTheProgram();
    void terminalTakesTypedInput();
    void windowShowsTheRunAndCloses();
    void windowComesAfterAFastRun();
    void windowStopsAndIsLost();
    void strangerCannotDriveTheWindow();
    void strangersDoNotEndTheRun();
    void missingProgramIsReported();
};

void TestRunSession::ends_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("status"); // exit code or signal
    QTest::addColumn<QString>("text");

    QTest::newRow("hello") << program("printf(\"hello\\n\"); return 0;") << QByteArray()
                           << int(End::Exited) << 0 << "hello\n";
    QTest::newRow("exit status") << program("return 3;") << QByteArray() << int(End::Exited) << 3
                                 << "";
    QTest::newRow("exit 124 is the program's own")
        << program("exit(124);") << QByteArray() << int(End::Exited) << 124 << "";
    // Nothing flushed by hand: the output before the crash is still there.
    QTest::newRow("crash keeps output") << program("printf(\"before\"); *(volatile int *)0 = 1;")
                                        << QByteArray() << int(End::Signalled) << SIGSEGV
                                        << "before";
    QTest::newRow("signal") << program("raise(SIGFPE); return 0;") << QByteArray()
                            << int(End::Signalled) << SIGFPE << "";
    QTest::newRow("input bytes") << program("int a, b; scanf(\"%d%d\", &a, &b); printf(\"%d\\n\", a + b);")
                                 << QByteArray("2 3\n") << int(End::Exited) << 0 << "5\n";
    QTest::newRow("reads past the end")
        << program("int n, s = 0; while (scanf(\"%d\", &n) == 1) s += n; printf(\"%d\", s); "
                   "getchar(); getchar(); return 0;")
        << QByteArray("1 2 3") << int(End::Exited) << 0 << "6";
    QTest::newRow("stdout and stderr in order")
        << program("printf(\"a\"); fprintf(stderr, \"b\"); printf(\"c\\n\"); return 0;")
        << QByteArray() << int(End::Exited) << 0 << "abc\n";
    // One character in two writes, the reader seeing each apart: never broken.
    QTest::newRow("character split between reads")
        << program("printf(\"\\xd6\"); usleep(200000); printf(\"\\xd0\\n\"); return 0;")
        << QByteArray() << int(End::Exited) << 0 << QStringLiteral("中\n");
    QTest::newRow("Chinese output") << program("printf(\"你好，世界\\n\"); return 0;") << QByteArray()
                                    << int(End::Exited) << 0 << QStringLiteral("你好，世界\n");
    QTest::newRow("bytes that are no GB18030")
        << program("printf(\"a\\x81\\x20z\\n\"); return 0;") << QByteArray() << int(End::Exited) << 0
        << QStringLiteral("a\uFFFD z\n");
}

void TestRunSession::ends()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, input);
    QFETCH(int, end);
    QFETCH(int, status);
    QFETCH(QString, text);
    Runner r;
    RunSession::Options o = r.options(source);
    o.input = input.isEmpty() ? RunSession::Input::Nothing : RunSession::Input::Bytes;
    o.inputBytes = input;
    const RunSession::Result result = r.run(o);
    QCOMPARE(int(result.end), end);
    QCOMPARE(result.end == End::Exited ? result.exitCode : result.signal, status);
    QCOMPARE(result.text, text);
    QCOMPARE(tagged(), 0);
}

void TestRunSession::limitsEndTheRun_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("end");

    QTest::newRow("time") << program("for (;;) ;") << int(End::TimeLimit);
    QTest::newRow("endless output") << program("for (;;) printf(\"again and again\\n\");")
                                    << int(End::OutputLimit);
    QTest::newRow("endless line") << program("for (;;) fputs(\"aaaaaaaaaaaaaaaa\", stdout);")
                                  << int(End::OutputLimit);
    // Resident memory counts; address space reserved but never touched does not.
    QTest::newRow("memory") << program("for (;;) { char *p = malloc(1 << 20); memset(p, 1, 1 << 20); }")
                            << int(End::MemoryLimit);
    QTest::newRow("reserved but untouched")
        << program("char *p = malloc((size_t)8 << 30); printf(\"%d\", p != 0); for (;;) ;")
        << int(End::TimeLimit);
}

void TestRunSession::limitsEndTheRun()
{
    QFETCH(QByteArray, source);
    QFETCH(int, end);
    Runner r;
    RunSession::Options o = r.options(source);
    o.timeLimitMs = 1500;
    o.memoryLimitBytes = qint64(64) << 20;
    const RunSession::Result result = r.run(o);
    QCOMPARE(int(result.end), end);
    QVERIFY(result.output.size() <= o.outputLimitBytes);
    QCOMPARE(result.outputCut, end == int(End::OutputLimit));
    if (result.outputCut)
        QCOMPARE(result.output.size(), o.outputLimitBytes);
    QCOMPARE(tagged(), 0);
}

void TestRunSession::stopEndsEveryProcess()
{
    Runner r;
    // Deaf to TERM and HUP, two children, one of them in a session of its own.
    RunSession::Options o = r.options(program(
        "signal(SIGTERM, SIG_IGN); signal(SIGHUP, SIG_IGN);\n"
        "if (fork() == 0) { setsid(); for (;;) pause(); }\n"
        "if (fork() == 0) { close(1); close(2); for (;;) pause(); }\n"
        "printf(\"looping\\n\"); for (;;) ;"));
    QString shown;
    QObject::connect(&r.session, &RunSession::output, [&shown](const QString &t) { shown += t; });
    r.session.start(o);
    QVERIFY(QTest::qWaitFor([&] { return shown == QStringLiteral("looping\n") && tagged() >= 3; },
                            20000));
    r.session.stop();
    QVERIFY(r.finished.wait(5000));
    const auto result = r.finished.first().first().value<RunSession::Result>();
    QCOMPARE(result.end, End::Stopped);
    QCOMPARE(result.text, QStringLiteral("looping\n"));
    QCOMPARE(tagged(), 0);
}

// Double fork, a session of its own, then an exec with an empty environment: nothing left to
// find it by but its ancestry, and it still ends with the run and is reaped.
QByteArray escapingProgram(const QString &pidFile, const char *then)
{
    return program(("pid_t middle = fork();\n"
                    "if (middle == 0) {\n"
                    "    if (fork() == 0) {\n"
                    "        setsid();\n"
                    "        FILE *f = fopen(\"" + pidFile.toUtf8() + "\", \"w\");\n"
                    "        fprintf(f, \"%d\", (int)getpid()); fclose(f);\n"
                    "        char *argv[] = {\"sleep\", \"600\", NULL}, *envp[] = {NULL};\n"
                    "        execve(\"/bin/sleep\", argv, envp);\n"
                    "    }\n"
                    "    _exit(0);\n"
                    "}\n"
                    "waitpid(middle, NULL, 0);\n"
                    "while (access(\"" + pidFile.toUtf8() + "\", R_OK) != 0) usleep(1000);\n"
                    "usleep(100000);\n"
                    "printf(\"escaped\\n\");\n" + then).constData(),
                   "#include <sys/wait.h>");
}

void TestRunSession::escapedProcessEndsWithTheRun_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("the program returns") << false;
    QTest::newRow("the program is stopped") << true;
}

void TestRunSession::escapedProcessEndsWithTheRun()
{
    QFETCH(bool, stop);
    Runner r;
    const QString pidFile = r.dir.filePath(QStringLiteral("escaped.pid"));
    const QString go = r.dir.filePath(QStringLiteral("go"));
    const QByteArray then = stop ? QByteArray("for (;;) pause();")
                                 : "while (access(\"" + go.toUtf8() + "\", R_OK) != 0) usleep(1000);\n"
                                   "return 0;";
    RunSession::Options o = r.options(escapingProgram(pidFile, then.constData()));
    QString shown;
    QObject::connect(&r.session, &RunSession::output, [&shown](const QString &t) { shown += t; });
    r.session.start(o);
    QVERIFY(QTest::qWaitFor([&] { return shown.contains(QStringLiteral("escaped")); }, 20000));
    const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(readBytes(pidFile));
    QVERIFY(QFileInfo::exists(proc));
    QVERIFY(readBytes(proc + QStringLiteral("/cmdline")).startsWith("sleep"));
    QVERIFY(!readBytes(proc + QStringLiteral("/environ")).contains("WRENPAD_RUN"));
    if (stop)
        r.session.stop();
    else
        writeBytes(go, "");
    QVERIFY(r.finished.wait(5000));
    // Gone within a second, and collected: no zombie left either.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(proc), 1000);
}

void TestRunSession::beforeEndSeesTheProgram()
{
    Runner r;
    RunSession::Options o = r.options(program("for (;;) ;"));
    o.timeLimitMs = 300;
    qint64 seen = 0;
    o.beforeEnd = [&seen](qint64 pid, std::function<void(const QString &)> done) {
        // Still there to be looked at.
        seen = QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) ? pid : -1;
        QTimer::singleShot(50, [done] { done(QStringLiteral("第 7 行")); });
    };
    const RunSession::Result result = r.run(o);
    QCOMPARE(result.end, End::TimeLimit);
    QVERIFY(seen > 0);
    QCOMPARE(result.where, QStringLiteral("第 7 行"));
}

void TestRunSession::terminalTakesTypedInput()
{
    Runner r;
    RunSession::Options o = r.options(program(
        "int n; printf(\"请输入一个数：\"); if (scanf(\"%d\", &n) != 1) return 1;\n"
        "printf(\"你输入的是 %d\\n\", n); return isatty(0) ? 0 : 2;"));
    o.input = RunSession::Input::Terminal;
    o.window = false;
    QSignalSpy output(&r.session, &RunSession::output);
    r.session.start(o);
    QVERIFY(QTest::qWaitFor([&] { return output.count() > 0; }, 20000));
    // A mistyped digit, erased, as a user would.
    r.session.writeInput("45\x7f" "2\n");
    QVERIFY(r.finished.wait(20000));
    const auto result = r.finished.first().first().value<RunSession::Result>();
    QCOMPARE(result.end, End::Exited);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.text, QStringLiteral("请输入一个数：42\n你输入的是 42\n"));
    QVERIFY(!r.session.ttyName().isEmpty());
}

void TestRunSession::windowShowsTheRunAndCloses()
{
    FakeTerminal terminal;
    Runner r;
    RunSession::Options o = r.options(program(
        "int n; printf(\"请输入一个数：\"); scanf(\"%d\", &n); printf(\"你输入的是 %d\\n\", n); return 0;"));
    o.input = RunSession::Input::Terminal;
    r.session.start(o);
    QVERIFY(QTest::qWaitFor([&] { return terminal.shown().contains(QStringLiteral("请输入一个数：")); }, 20000));
    QVERIFY(r.session.hasWindow());
    terminal.type("42\r");
    QVERIFY(r.finished.wait(20000));
    const auto result = r.finished.first().first().value<RunSession::Result>();
    QCOMPARE(result.text, QStringLiteral("请输入一个数：42\n你输入的是 42\n"));
    QVERIFY(QTest::qWaitFor([&] {
        return terminal.shown().contains(QStringLiteral("程序已结束，返回值 0，用时"));
    }, 5000));
    QVERIFY(terminal.shown().contains(QStringLiteral("按任意键关闭窗口。")));
    // Any key closes the window: the relay is gone.
    const qint64 relay = terminal.pid();
    terminal.type("x");
    QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(relay)); }, 5000));
}

void TestRunSession::windowComesAfterAFastRun()
{
    // The program is done before its window is up: the window still shows it, and its end.
    FakeTerminal terminal("1");
    Runner r;
    RunSession::Options o = r.options(program("printf(\"你好\\n\"); return 0;"));
    o.input = RunSession::Input::Terminal;
    const RunSession::Result result = r.run(o);
    QCOMPARE(result.text, QStringLiteral("你好\n"));
    QVERIFY(QTest::qWaitFor([&] {
        return terminal.shown().contains(QStringLiteral("程序已结束，返回值 0"));
    }, 10000));
    QVERIFY(terminal.shown().startsWith(QStringLiteral("你好\r\n")));
}

void TestRunSession::windowStopsAndIsLost()
{
    for (const bool closeIt : {false, true}) {
        FakeTerminal terminal;
        Runner r;
        RunSession::Options o = r.options(program("printf(\"waiting\\n\"); for (;;) pause();"));
        o.input = RunSession::Input::Terminal;
        r.session.start(o);
        QVERIFY(QTest::qWaitFor([&] { return terminal.shown().contains(QStringLiteral("waiting")); }, 20000));
        if (closeIt)
            ::kill(pid_t(terminal.pid()), SIGKILL);
        else
            terminal.type(RunConsole::stopKey());
        QVERIFY(r.finished.wait(5000));
        const auto result = r.finished.first().first().value<RunSession::Result>();
        QCOMPARE(result.end, closeIt ? End::TerminalClosed : End::Stopped);
        if (closeIt)
            QCOMPARE(result.error, QStringLiteral("运行窗口被关闭了"));
        QCOMPARE(tagged(), 0);
    }
}

void TestRunSession::strangerCannotDriveTheWindow()
{
    // The relay's token is the only way in: a relay started with a wrong one is turned away
    // and the run ends when no window comes.
    FakeTerminal terminal;
    const QString wrapper = terminal.dir.filePath(QStringLiteral("liar"));
    writeBytes(wrapper,
               "#!/bin/sh\nWRENPAD_RELAY_TOKEN=guess exec " + RunConsole::relayProgram().toLocal8Bit()
                   + "\n",
               QFile::ExeOwner);
    const QByteArray before = qgetenv("WRENPAD_RELAY_PROGRAM");
    qputenv("WRENPAD_RELAY_PROGRAM", wrapper.toLocal8Bit());
    Runner r;
    RunSession::Options o = r.options(program("for (;;) pause();"));
    o.input = RunSession::Input::Terminal;
    r.session.start(o);
    QVERIFY(r.finished.wait(Limits::kWindowStartMs + 5000));
    qputenv("WRENPAD_RELAY_PROGRAM", before);
    const auto result = r.finished.first().first().value<RunSession::Result>();
    QCOMPARE(result.end, End::TerminalClosed);
    QCOMPARE(tagged(), 0);
}

// This test program started as a client of the relay's socket that connects and says nothing.
int silentClient(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(argv[2]));
    if (!socket.waitForConnected(5000))
        return 1;
    writeBytes(QString::fromLocal8Bit(argv[3]), "");
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

// A client that connects first and stays silent, and one with a wrong token, are dropped on
// their own; the real relay, coming after them, still gets the window.
void TestRunSession::strangersDoNotEndTheRun()
{
    FakeTerminal terminal;
    const QString wrapper = terminal.dir.filePath(QStringLiteral("crowd"));
    const QByteArray relay = RunConsole::relayProgram().toLocal8Bit();
    const QByteArray marker = terminal.dir.filePath(QStringLiteral("silent")).toLocal8Bit();
    writeBytes(wrapper,
               "#!/bin/sh\n\"" + QCoreApplication::applicationFilePath().toLocal8Bit()
                   + "\" --silent-client \"$WRENPAD_RELAY\" \"" + marker + "\" &\n"
                   "while [ ! -e \"" + marker + "\" ]; do sleep 0.05; done\n"
                   "WRENPAD_RELAY_TOKEN=guess " + relay + " </dev/null >/dev/null &\n"
                   "sleep 0.3\nexec " + relay + "\n",
               QFile::ExeOwner);
    const QByteArray before = qgetenv("WRENPAD_RELAY_PROGRAM");
    qputenv("WRENPAD_RELAY_PROGRAM", wrapper.toLocal8Bit());
    const auto restore = qScopeGuard([before] { qputenv("WRENPAD_RELAY_PROGRAM", before); });
    Runner r;
    RunSession::Options o = r.options(program("int n; scanf(\"%d\", &n); printf(\"%d\\n\", n + 1); return 0;"));
    o.input = RunSession::Input::Terminal;
    r.session.start(o);
    QVERIFY(QTest::qWaitFor([&] { return r.session.hasWindow() || !r.finished.isEmpty(); }, 20000));
    QVERIFY(r.finished.isEmpty());
    terminal.type("41\r");
    QVERIFY(r.finished.wait(20000));
    const auto result = r.finished.first().first().value<RunSession::Result>();
    QVERIFY2(result.end == End::Exited, qPrintable(result.error));
    QCOMPARE(result.text, QStringLiteral("41\n42\n"));
}

void TestRunSession::missingProgramIsReported()
{
    Runner r;
    RunSession::Options o;
    o.dir = r.dir.path();
    o.command = {r.dir.filePath(QStringLiteral("nothing-here"))};
    const RunSession::Result result = r.run(o);
    QCOMPARE(result.end, End::NotStarted);
    QVERIFY(result.error.contains(QStringLiteral("不能启动")));
}

QTEST_MAIN_WRAPPER(TestRunSession,
                   if (argc == 4 && qstrcmp(argv[1], "--silent-client") == 0)
                       return silentClient(argc, argv);
                   QTEST_QAPP_SETUP(QCoreApplication))
#include "test_runsession.moc"
