// Compile and run end to end: the real work.sh and run.sh with the system C compiler, in a
// program folder of its own. No desktop is offered, so runs take the headless path of run.sh.
#include "app/frmmain.h"
#include "platform/commondialog.h"
#include "platform/richtextbox.h"
#include "platform/textfile.h"
#include "support/files.h"
#include "support/modaluser.h"
#include "support/pane.h"
#include "support/parts.h"
#include "toolchain/buildrun.h"
#include "toolchain/workspace.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kCompiled = QStringLiteral("\r\n              编译成功\r\n"
                                         "******************************************");
const QString kRunResult = QStringLiteral("\r\n              运行结果\r\n"
                                          "******************************************");
const int kRunLimitMs = 30000;

// A program folder with the shipped scripts, and the window working in it.
struct Program
{
    // A folder name that quoting or a pattern in the scripts could trip over.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/wrenpad [x] a|b XXXXXX")};
    std::unique_ptr<frmmain> w;
    std::unique_ptr<Parts> ui;
    QString start;

    explicit Program(bool withBin = true)
    {
        if (withBin) {
            QDir().mkpath(bin());
            for (const char *script : {"work.sh", "run.sh"}) {
                const QString source = QFINDTESTDATA(QStringLiteral("../dist/bin/") + script);
                QFile::copy(source, bin() + QLatin1String(script));
            }
        }
        w = std::make_unique<frmmain>(dir.path(), QStringList{});
        ui = std::make_unique<Parts>(w.get());
        start = ui->tx1->Text();
    }
    QString path(const QString &name) const { return dir.path() + u'/' + name; }
    QString bin() const { return path(QStringLiteral("bin/")); }
    bool inBin(const char *name) const { return QFileInfo::exists(bin() + QLatin1String(name)); }
    // What the commands appended to the pane.
    QString appended() const { return ui->tx1->Text().mid(start.size()); }
    bool waitIdle() const
    {
        return QTest::qWaitFor([this] { return !ui->buildRun->busy(); }, kRunLimitMs);
    }
};

QString mainWith(const QString &body)
{
    return QStringLiteral("#include <stdio.h>\r\n#include <string.h>\r\n#include <unistd.h>\r\n"
                          "int main(void)\r\n{\r\n%1\r\n    return 0;\r\n}\r\n")
        .arg(body);
}

} // namespace

class TestBuild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void judgement_data();
    void judgement();
    void runShowsOutput_data();
    void runShowsOutput();
    void endlessOutputIsCut_data();
    void endlessOutputIsCut();
    void failedBuildRunsNothing_data();
    void failedBuildRunsNothing();
    void compileToChosenPath_data();
    void compileToChosenPath();
    void oneCommandAtATime();
    void terminalRunTakesTypedInput();
    void workspaceProblemsAreReported_data();
    void workspaceProblemsAreReported();
};

void TestBuild::initTestCase()
{
    // No terminal window here: the program gets empty input and the time limit.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
}

void TestBuild::judgement_data()
{
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<bool>("compileFails");
    QTest::addColumn<bool>("runFails");
    QTest::newRow("empty") << QByteArray() << "" << false << false;
    QTest::newRow("only Link Version lines")
        << QByteArray("Toolkit Link Version 2.0\r\nLink Version \xbe\xaf\xb8\xe6\r\n") << ""
        << false << false;
    QTest::newRow("Link Version dropped, rest kept")
        << QByteArray("a.c 1: note\r\nLink Version 3\r\nb\r\n") << "\r\na.c 1: note\r\nb"
        << false << false;
    QTest::newRow("Error fails compile only") << QByteArray("x: Error: y\r\n") << "\r\nx: Error: y"
                                              << true << false;
    QTest::newRow("Error inside a word") << QByteArray("MyErrorHandler\r\n")
                                         << "\r\nMyErrorHandler" << true << false;
    QTest::newRow("lower-case error passes") << QByteArray("error: y\r\n") << "\r\nerror: y"
                                             << false << false;
    QTest::newRow("错误 fails run only") << QByteArray("\xb4\xed\xce\xf3\r\n") << "\r\n错误"
                                       << false << true;
    QTest::newRow("警告 fails both") << QByteArray("\xbe\xaf\xb8\xe6\r\n") << "\r\n警告" << true
                                   << true;
    QTest::newRow("未定义 fails both") << QByteArray("\xce\xb4\xb6\xa8\xd2\xe5\r\n") << "\r\n未定义"
                                     << true << true;
}

void TestBuild::judgement()
{
    QFETCH(QByteArray, errors);
    QFETCH(QString, messages);
    QFETCH(bool, compileFails);
    QFETCH(bool, runFails);
    QTemporaryDir dir;
    const Workspace workspace(dir.path() + u'/');
    QVERIFY(writeBytes(workspace.messages(), errors));
    QString read;
    QVERIFY(workspace.readMessages(&read));
    QCOMPARE(read, messages);
    QCOMPARE(Workspace::buildFailed(read, Workspace::Command::Compile), compileFails);
    QCOMPARE(Workspace::buildFailed(read, Workspace::Command::Run), runFails);
    QVERIFY(QFile::remove(workspace.messages()));
    QVERIFY(!workspace.readMessages(&read));
}

void TestBuild::runShowsOutput_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("output");
    QTest::newRow("hello world") << "    printf(\"Hello, world!\\n\");" << "\r\nHello, world!";
    // String literals stay GBK at run time: a Chinese character is two bytes.
    QTest::newRow("Chinese") << "    printf(\"%d 中文\\n第二行\", (int)strlen(\"中文\"));"
                             << "\r\n4 中文\r\n第二行";
    QTest::newRow("prints nothing") << "" << "";
    QTest::newRow("waits for input")
        << "    int n = 7;\r\n    printf(\"n?\");\r\n    printf(\" %d %d\\n\", scanf(\"%d\", &n), n);"
        << "\r\nn? -1 7";
    QTest::newRow("exit status") << "    puts(\"bye\");\r\n    return 3;"
                                 << "\r\nbye\r\n（程序退出代码：3）";
    QTest::newRow("crash") << "    puts(\"before\");\r\n    fflush(stdout);\r\n"
                              "    *(volatile int *)0 = 1;"
                           << "\r\nbefore\r\n（程序因信号 11 (SIGSEGV) 而终止）";
    QString lines;
    for (int i = 0; i < 300; ++i)
        lines += QStringLiteral("\r\n%1").arg(i);
    QTest::newRow("written a little at a time")
        << "    for (int i = 0; i < 300; i++) {\r\n        fprintf(stderr, \"%d\\n\", i);\r\n"
           "        usleep(1000);\r\n    }"
        << lines;
    // Ignores the TERM of the time limit (SIGTERM 15, SIG_IGN 1), declared here for want of
    // <signal.h>.
    QTest::newRow("never ends, deaf to TERM")
        << "    void (*signal(int, void (*)(int)))(int);\r\n    signal(15, (void (*)(int))1);\r\n"
           "    puts(\"start\");\r\n    fflush(stdout);\r\n    for (;;)\r\n        sleep(1);"
        << "\r\nstart\r\n（运行超过 10 秒，程序已被终止）";
    // The child keeps the output open; it must not keep the run from ending.
    QTest::newRow("forked child left running")
        << "    if (fork() == 0)\r\n        for (;;)\r\n            sleep(1);\r\n    puts(\"parent\");"
        << "\r\nparent";
}

void TestBuild::runShowsOutput()
{
    QFETCH(QString, body);
    QFETCH(QString, output);
    Program p;
    p.ui->rt1->setText(mainWith(body));
    p.ui->Menu_RunEXE->trigger();
    QVERIFY(p.waitIdle());
    QCOMPARE(p.appended(), kCompiled + kRunResult + output + "\r\n");
    // The run's files are gone; the source stays for the next build to replace.
    for (const char *name : {"temp.exe", "temp.obj", "Result", "errors", "Running"})
        QVERIFY2(!p.inBin(name), name);
    QVERIFY(p.inBin("temp.c"));
}

void TestBuild::endlessOutputIsCut_data()
{
    QTest::addColumn<QString>("print");
    QTest::addColumn<QString>("line");  // each line of the output in the pane
    QTest::addColumn<int>("lineBytes"); // bytes of output each such line holds
    QTest::newRow("lines") << "puts(\"0123456789\")" << "0123456789" << 11;
    // In pieces: laying out one endless line would hold the window for minutes.
    QTest::newRow("one line") << "putchar('a')" << QString(4096, u'a') << 4096;
}

void TestBuild::endlessOutputIsCut()
{
    QFETCH(QString, print);
    QFETCH(QString, line);
    QFETCH(int, lineBytes);
    Program p;
    p.ui->rt1->setText(mainWith(QStringLiteral("    for (;;)\r\n        %1;").arg(print)));
    p.ui->Menu_RunEXE->trigger();
    QVERIFY(p.waitIdle());
    const QString text = p.appended();
    QVERIFY(text.startsWith(kCompiled + kRunResult + "\r\n" + line + "\r\n" + line + "\r\n"));
    QVERIFY(text.endsWith(QStringLiteral("\r\n（输出超过 1 MiB，其余部分已略去）\r\n")));
    // 1 MiB of output in lines each ended by CR LF, and the headings.
    const qsizetype expected = 1048576 / lineBytes * (line.size() + 2);
    QVERIFY2(qAbs(text.size() - expected) < 300, qPrintable(QString::number(text.size())));
}

void TestBuild::failedBuildRunsNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("line");
    QTest::newRow("syntax error") << mainWith("    int x\r\n    x = 1;") << "temp.c:7:5: 错误 Error: ";
    QTest::newRow("warning") << "int main(void)\r\n{\r\n    printf(\"hi\");\r\n    return 0;\r\n}\r\n"
                             << "temp.c:3:5: 警告 warning: implicit declaration of function";
    QTest::newRow("undefined function")
        << "int foo(void);\r\n\r\nint main(void)\r\n{\r\n    return foo();\r\n}\r\n"
        << "temp.c:5: 未定义 undefined reference to `foo'";
}

void TestBuild::failedBuildRunsNothing()
{
    QFETCH(QString, source);
    QFETCH(QString, line);
    Program p;
    p.ui->rt1->setText(source);

    // Run: the messages without a final line break; "errors" goes, nothing runs.
    p.ui->Menu_RunEXE->trigger();
    QVERIFY(p.waitIdle());
    const QString messages = p.appended();
    QVERIFY2(messages.contains("\r\n" + line), qPrintable(messages));
    QVERIFY(!messages.contains(QStringLiteral("编译成功")));
    QVERIFY(!messages.endsWith("\r\n"));
    for (const char *name : {"errors", "Running", "Result"})
        QVERIFY2(!p.inBin(name), name);

    // Compile: the same messages and a line break; what the build left stays.
    ModalUser user({p.path(QStringLiteral("x.exe"))});
    p.ui->Menu_Compile->trigger();
    QCOMPARE(user.kinds(), QStringList{"save"});
    QCOMPARE(p.appended(), messages + messages + "\r\n");
    QVERIFY(p.inBin("errors"));
    QVERIFY(!QFileInfo::exists(p.path(QStringLiteral("x.exe"))));
}

void TestBuild::compileToChosenPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("obj");    // where the object file goes; empty when nothing is built
    // What is appended, %1 the program folder, "（…）" the system's reason.
    QTest::addColumn<QString>("pane");
    const QString saved = kCompiled + "\r\n保存到%1/%2\r\n";
    QTest::newRow("cancelled") << "" << "" << "";
    // Cut at the file name's own ".exe": the folder's ".exe" and the "my.obj" beside it stay.
    QTest::newRow(".exe in the folder's name")
        << "my.exe.files/x.exe" << "my.exe.files/x.obj" << saved.arg("%1", "my.exe.files/x.exe");
    QTest::newRow("plain") << "my.exe" << "my.obj" << saved.arg("%1", "my.exe");
    QTest::newRow(".EXE") << "MY.EXE" << "MY.obj" << saved.arg("%1", "MY.EXE");
    QTest::newRow("no .exe") << "my" << "" << "\r\n无法编译：文件名 %1/my 必须以 .exe 结尾。";
    QTest::newRow(".exe inside the name")
        << "my.exe.txt" << "" << "\r\n无法编译：文件名 %1/my.exe.txt 必须以 .exe 结尾。";
    QTest::newRow("missing folder") << "missing/my.exe" << ""
                                    << "\r\n编译成功，但无法保存到%1/missing/my.exe（…）";
}

void TestBuild::compileToChosenPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, obj);
    QFETCH(QString, pane);
    Program p;
    QDir(p.dir.path()).mkdir(QStringLiteral("my.exe.files"));
    QVERIFY(writeBytes(p.path(QStringLiteral("my.obj")), "unrelated"));
    p.ui->rt1->setText(mainWith(QStringLiteral("    puts(\"built\");")));
    p.ui->cmd1->FileName = QStringLiteral("left from before");
    ModalUser user({chosen.isEmpty() ? QStringLiteral("cancel") : p.path(chosen)});
    p.ui->Menu_Compile->trigger();

    QCOMPARE(user.kinds(), QStringList{"save"});
    QCOMPARE(user.seen.first().filters, (QStringList{"EXE文件 (*.exe)", "所有文件 (*.*)"}));
    const QString expected = pane.isEmpty() ? pane : pane.arg(p.dir.path());
    QVERIFY2(notesMatch(p.appended(), expected), qPrintable(p.appended()));
    QVERIFY(!p.ui->buildRun->busy());
    if (obj != QStringLiteral("my.obj"))
        QCOMPARE(readBytes(p.path(QStringLiteral("my.obj"))), QByteArray("unrelated"));
    if (obj.isEmpty()) {
        if (!pane.contains(QStringLiteral("编译成功")))
            QVERIFY(!p.inBin("temp.c")); // the workspace was not touched
        return;
    }
    QVERIFY(QFileInfo::exists(p.path(obj)));
    QProcess built;
    built.start(p.path(chosen), {});
    QVERIFY(built.waitForFinished());
    QCOMPARE(built.readAllStandardOutput(), QByteArray("built\n"));
    for (const char *name : {"temp.exe", "temp.obj", "errors"})
        QVERIFY2(!p.inBin(name), name);
}

void TestBuild::oneCommandAtATime()
{
    Program p;
    p.ui->rt1->setText(mainWith(QStringLiteral("    sleep(2);\r\n    puts(\"done\");")));
    p.ui->Menu_RunEXE->trigger();
    QVERIFY(p.ui->buildRun->busy());
    QVERIFY(p.inBin("Running"));

    // Neither command may touch the workspace while the program runs; no dialog is shown.
    ModalUser user;
    const QString refused = QStringLiteral("\r\n正在编译或运行程序，请等它结束后再试。");
    p.ui->Menu_RunEXE->trigger();
    p.ui->Menu_Compile->trigger();
    QCOMPARE(p.appended(), kCompiled + refused + refused);

    QVERIFY(p.waitIdle());
    QCOMPARE(p.appended(), kCompiled + refused + refused + kRunResult + "\r\ndone\r\n");
    QCOMPARE(user.kinds(), QStringList());
    QVERIFY(!p.ui->Timer1->isActive());
}

void TestBuild::terminalRunTakesTypedInput()
{
    // A fake: no terminal window can open here. It types "42" and, like terminals that hand
    // the command to a server, returns at once.
    Program p;
    const QString fakeDir = p.path(QStringLiteral("fake"));
    const QString fake = fakeDir + QStringLiteral("/x-terminal-emulator");
    QVERIFY(writeBytes(fake,
                       "#!/bin/sh\n"
                       "while [ \"$1\" != -e ]; do shift; done; shift\n"
                       "printf '42\\n' | \"$@\" >/dev/null 2>&1 &\n",
                       QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", fakeDir.toLocal8Bit() + ':' + path);
    qputenv("DISPLAY", ":99");
    p.ui->rt1->setText(mainWith(QStringLiteral(
        "    int n = 0;\r\n    printf(\"数？\");\r\n    scanf(\"%d\", &n);\r\n"
        "    printf(\"%d\\n\", n * 2);")));
    p.ui->Menu_RunEXE->trigger();
    const bool ended = p.waitIdle();
    qputenv("PATH", path);
    qunsetenv("DISPLAY");
    QVERIFY(ended);
    QCOMPARE(p.appended(), kCompiled + kRunResult + "\r\n数？84\r\n");
}

void TestBuild::workspaceProblemsAreReported_data()
{
    QTest::addColumn<bool>("withBin");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("note"); // %1 the workspace folder
    QTest::newRow("no bin folder") << false << ""
                                   << "\r\n无法运行：工作文件夹 %1 不存在或不能写入。";
    QTest::newRow("no work.sh") << true << "work.sh" << "\r\n无法运行：找不到 %1work.sh。";
    QTest::newRow("no run.sh") << true << "run.sh" << "\r\n无法运行：找不到 %1run.sh。";
    QTest::newRow("work.sh writes nothing")
        << true << "" << "\r\n无法运行：work.sh 没有写出编译信息（errors）。";
}

void TestBuild::workspaceProblemsAreReported()
{
    QFETCH(bool, withBin);
    QFETCH(QString, removed);
    QFETCH(QString, note);
    Program p(withBin);
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(p.bin() + removed));
    else if (withBin)
        QVERIFY(TextFile::writeText(p.bin() + "work.sh", "exit 0"));
    p.ui->rt1->setText(mainWith(QString()));
    p.ui->Menu_RunEXE->trigger();
    QVERIFY(p.waitIdle());
    QCOMPARE(p.appended(), note.contains(u'%') ? note.arg(p.bin()) : note);
    QVERIFY(!p.inBin("Running"));
}

QTEST_MAIN(TestBuild)
#include "test_build.moc"
