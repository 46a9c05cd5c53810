// Recovery of unsaved text after a crash: real windows, real files in a data folder of the
// test's own, and a real second Wrenpad that is killed with SIGKILL.
#include "app/frmmain.h"
#include "document/document.h"
#include "document/recovery.h"
#include "platform/textfile.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/richtextbox.h"
#include "support/files.h"
#include "support/modaluser.h"
#include "support/pane.h"
#include "support/parts.h"
#include "support/programfolder.h"
#include "toolchain/buildrun.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QInputMethodEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Points the user's data folder at a fresh temporary folder while it lives.
struct DataHome
{
    QTemporaryDir dir;
    QByteArray before = qgetenv("XDG_DATA_HOME");
    DataHome() { qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit()); }
    explicit DataHome(const QString &path) { qputenv("XDG_DATA_HOME", path.toLocal8Bit()); }
    ~DataHome() { qputenv("XDG_DATA_HOME", before); }
    QString folder() const { return Recovery::defaultFolder(); }
    // Recovery files in the folder, the window's own included.
    QStringList files() const
    {
        QStringList list;
        for (const QFileInfo &f : QDir(folder()).entryInfoList({"unsaved-*.txt"}, QDir::Files))
            list << f.filePath();
        return list;
    }
    QStringList everything() const { return QDir(folder()).entryList(QDir::Files); }
};

// Types as a user does: keys for ASCII and Enter, an input method's commit for the rest.
void type(RichTextBox *box, const QString &text)
{
    box->setFocus();
    for (const QChar c : text) {
        if (c == u'\n') {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (c.unicode() < 128) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(box, &commit);
        }
    }
}

Recovery::Saved savedIn(const QString &path)
{
    Recovery::Saved saved;
    if (!Recovery::parse(readBytes(path), &saved))
        saved.text = QStringLiteral("<not a whole recovery file>");
    return saved;
}

// A window with its parts and a user at its dialogs, in the current data folder.
struct Window
{
    std::shared_ptr<ModalUser> users; // windows of one test share the user
    ModalUser &user;
    std::unique_ptr<frmmain> w;
    std::unique_ptr<Parts> ui;
    Recovery *recovery;
    Window(const QString &programDir, const QStringList &steps, const QStringList &args = {})
        : Window(std::make_shared<ModalUser>(steps), programDir, args)
    {
    }
    Window(std::shared_ptr<ModalUser> sharedUser, const QString &programDir,
           const QStringList &args = {})
        : users(std::move(sharedUser)), user(*users),
          w(std::make_unique<frmmain>(programDir, args)), ui(std::make_unique<Parts>(w.get())),
          recovery(part<Recovery>(w.get()))
    {
        w->showStartup();
    }
    QString ownText()
    {
        recovery->waitForDisk();
        return QFileInfo::exists(recovery->filePath()) ? savedIn(recovery->filePath()).text
                                                       : QString();
    }
    // The editor's text with line breaks as a recovery file holds them.
    QString editorText() const { return ui->rt1->document()->toPlainText(); }
};

// The question as the user reads it, by the file's name alone.
QString asked(const SeenDialog &d)
{
    if (d.kind != QLatin1String("message"))
        return d.kind;
    if (d.title == "新建文件" && d.text == "文件已修改，是否存盘？")
        return QStringLiteral("prompt");
    if (d.title == "恢复" && d.text.startsWith(QStringLiteral("上次有未保存的内容（"))
        && d.text.endsWith(QStringLiteral("），是否恢复？"))) {
        const QString name = d.text.section(u'（', 1).section(u'）', 0, 0);
        return QStringLiteral("ask ") + QFileInfo(name).fileName();
    }
    return d.title + u':' + d.text;
}

QStringList askedAll(const ModalUser &user)
{
    QStringList list;
    for (const SeenDialog &d : user.seen)
        list << asked(d);
    return list;
}

// A recovery file as a crashed Wrenpad left it, aged so that leftovers come in a known order.
QString leaveBehind(const QString &folder, int age, const Recovery::Saved &saved)
{
    const QString path = folder + QStringLiteral("/unsaved-left%1.txt").arg(age);
    if (!writeBytes(path, Recovery::format(saved)))
        return QString();
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * age),
                     QFileDevice::FileModificationTime);
    return path;
}

const char *kTypist = "--typist";

// The second Wrenpad: a window in this program's other mode, typing what it is told.
int typist(const QStringList &args)
{
    const QString programDir = args.value(0), text = args.value(1);
    frmmain w(programDir, args.mid(2));
    w.showStartup();
    RichTextBox *rt1 = part<RichTextBox>(&w, "rt1");
    rt1->moveCursor(QTextCursor::End);
    type(rt1, text);
    return QApplication::exec();
}

const char *kSaver = "--saver";

// Lines of one letter, about megabytes long: an old and a new text that differ in every line.
QString linesOf(char letter, double megabytes)
{
    const QString line = QStringLiteral("/* %1 */\n").arg(QString(72, QLatin1Char(letter)));
    return line.repeated(qsizetype(megabytes * 1024 * 1024 / line.size()));
}

// The third mode: a window holding a large new text for a file, saving it once.
int saver(const QStringList &args)
{
    const QString programDir = args.value(0), path = args.value(1);
    frmmain w(programDir, {});
    w.showStartup();
    Document *document = part<Document>(&w);
    document->restore(linesOf('n', args.value(2).toDouble()), path, QStringLiteral("GB18030"));
    QTextStream out(stdout);
    out << "saving" << Qt::endl;
    const bool saved = document->mnuFileSave_Click();
    out << (saved ? "saved" : "failed") << Qt::endl;
    return 0;
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void crashedWrenpadsTextComesBack_data();
    void crashedWrenpadsTextComesBack();
    void startupAnswers_data();
    void startupAnswers();
    void fileFollowsTheUnsavedText();
    void damagedLeftovers_data();
    void damagedLeftovers();
    void unusableFolder();
    void restoredTextKeepsItsEncoding_data();
    void restoredTextKeepsItsEncoding();
    void killDuringSaveInPlace();

private:
    QTemporaryDir m_program; // an empty program folder
};

void TestRecovery::initTestCase()
{
    AppSetup::loadChineseTranslation(*qApp);
    AppSetup::insertFontSubstitutions();
}

void TestRecovery::crashedWrenpadsTextComesBack_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("untitled") << false;
    QTest::newRow("named") << true;
}

// Typed in one Wrenpad, which is killed; the next one start asks and brings the text back.
void TestRecovery::crashedWrenpadsTextComesBack()
{
    QFETCH(bool, named);
    DataHome home;
    QTemporaryDir docs;
    const QString doc = docs.filePath("作业 1.c");
    QVERIFY(writeBytes(doc, "int old;\r\n"));
    const QString typed = QStringLiteral("int a;\n/* 中文 */");
    const QString expected = named ? QStringLiteral("int old;\n") + typed : typed;

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{kTypist, m_program.path(), typed};
    if (named)
        args << doc;
    other.start(QCoreApplication::applicationFilePath(), args);
    QVERIFY(other.waitForStarted());
    auto killOther = qScopeGuard([&other] { other.kill(); other.waitForFinished(); });
    // Written once typing pauses, without any command.
    QTRY_VERIFY_WITH_TIMEOUT(home.files().size() == 1
                                 && savedIn(home.files().first()).text == expected,
                             20000);
    const QString leftover = home.files().first();
    const Recovery::Saved saved = savedIn(leftover);
    QCOMPARE(saved.fileName, named ? doc : QString());
    // A new document, and one of pure ASCII, take the locale's encoding: UTF-8 in the tests.
    QCOMPARE(saved.encoding, QStringLiteral("UTF-8"));

    {
        // A Wrenpad still running keeps its file to itself.
        Window running(m_program.path(), {});
        QCOMPARE(askedAll(running.user), QStringList());
        QVERIFY(!running.ui->rt1->document()->isModified());
    }
    QCOMPARE(savedIn(leftover).text, expected);

    other.kill();
    QVERIFY(other.waitForFinished());
    QCOMPARE(other.exitStatus(), QProcess::CrashExit);

    Window next(m_program.path(), {"yes"});
    const QString name = named ? QFileInfo(doc).fileName() : QStringLiteral("未命名");
    QCOMPARE(askedAll(next.user), QStringList{"ask " + name});
    const SeenDialog &question = next.user.seen.first();
    QCOMPARE(question.text, QStringLiteral("上次有未保存的内容（%1），是否恢复？")
                                 .arg(named ? QDir::toNativeSeparators(doc) : "未命名"));
    QCOMPARE(question.buttons.size(), 2);
    QCOMPARE(question.defaultButton, question.buttons.first());
    QCOMPARE(next.editorText(), expected);
    QCOMPARE(next.ui->document->fileName(), named ? doc : QString());
    QVERIFY(next.ui->rt1->document()->isModified());
    QVERIFY(next.ui->mnuFileSave->isEnabled());
    QCOMPARE(lastNote(next.ui->tx1),
             "\r\n恢复未保存的内容：" + (named ? doc : QStringLiteral("未命名")));
    // The text is in this Wrenpad's own file before the leftover goes.
    QCOMPARE(next.ownText(), expected);
    QCOMPARE(home.files(), QStringList{next.recovery->filePath()});

    if (named) {
        // Save writes where the text belongs, without asking for a name.
        next.ui->mnuFileSave->trigger();
        QCOMPARE(askedAll(next.user), QStringList{"ask " + name});
        QCOMPARE(readBytes(doc), "int old;\r\nint a;\r\n/* 中文 */"); // UTF-8, as recorded
        QCOMPARE(next.ownText(), QString());
    }
}

void TestRecovery::startupAnswers_data()
{
    QTest::addColumn<QStringList>("leftovers"); // the file each one belongs to, oldest first
    QTest::addColumn<QString>("argument");      // the file named at start-up
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("text");          // left in the editor
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QStringList>("kept");      // leftovers still there for the next start
    QTest::addColumn<QString>("docHolds");      // doc.c afterwards

    const QString untitled = QString(), old = QStringLiteral("old");
    QTest::newRow("no deletes it")
        << QStringList{untitled} << "" << QStringList{"no"} << QStringList{"ask 未命名"} << ""
        << "" << false << QStringList{} << old;
    QTest::newRow("yes, named")
        << QStringList{"doc.c"} << "" << QStringList{"yes"} << QStringList{"ask doc.c"}
        << "text 0" << "doc.c" << true << QStringList{} << old;
    QTest::newRow("two: yes, then no")
        << QStringList{untitled, "doc.c"} << "" << QStringList{"yes", "no"}
        << QStringList{"ask 未命名", "ask doc.c"} << "text 0" << "" << true << QStringList{}
        << old;
    QTest::newRow("two: yes to both, the first saved at the prompt")
        << QStringList{"doc.c", untitled} << "" << QStringList{"yes", "yes", "yes"}
        << QStringList{"ask doc.c", "ask 未命名", "prompt"} << "text 1" << "" << true
        << QStringList{} << "text 0";
    QTest::newRow("two: the second waits when the first cannot be saved")
        << QStringList{untitled, "doc.c"} << "" << QStringList{"yes", "yes", "yes", "cancel"}
        << QStringList{"ask 未命名", "ask doc.c", "prompt", "save"} << "text 0" << "" << true
        << QStringList{"doc.c"} << old;
    QTest::newRow("file named at start-up, restored text not kept")
        << QStringList{untitled} << "other.c" << QStringList{"yes", "no"}
        << QStringList{"ask 未命名", "prompt"} << "int other;\n" << "other.c" << false
        << QStringList{} << old;
    QTest::newRow("file named at start-up, restored text saved")
        << QStringList{"doc.c"} << "other.c" << QStringList{"yes", "yes"}
        << QStringList{"ask doc.c", "prompt"} << "int other;\n" << "other.c" << false
        << QStringList{} << "text 0";
    QTest::newRow("file named at start-up is the restored one")
        << QStringList{"doc.c"} << "doc.c" << QStringList{"yes"} << QStringList{"ask doc.c"}
        << "text 0" << "doc.c" << true << QStringList{} << old;
    QTest::newRow("file named at start-up, no to the question")
        << QStringList{untitled} << "other.c" << QStringList{"no"} << QStringList{"ask 未命名"}
        << "int other;\n" << "other.c" << false << QStringList{} << old;
}

void TestRecovery::startupAnswers()
{
    QFETCH(QStringList, leftovers);
    QFETCH(QString, argument);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, text);
    QFETCH(QString, fileName);
    QFETCH(bool, modified);
    QFETCH(QStringList, kept);
    QFETCH(QString, docHolds);
    DataHome home;
    QTemporaryDir docs;
    auto docPath = [&docs](const QString &name) {
        return name.isEmpty() ? QString() : docs.filePath(name);
    };
    QVERIFY(writeBytes(docPath("doc.c"), "old"));
    QVERIFY(writeBytes(docPath("other.c"), "int other;\r\n"));
    QVERIFY(QDir().mkpath(home.folder()));
    QMap<QString, QString> leftoverOf; // file it belongs to -> leftover
    for (int i = 0; i < leftovers.size(); ++i) {
        const QString path = leaveBehind(home.folder(), leftovers.size() - i,
                                         {QStringLiteral("text %1").arg(i),
                                          docPath(leftovers[i]), QStringLiteral("GBK")});
        QVERIFY(!path.isEmpty());
        leftoverOf[leftovers[i]] = path;
    }

    const QStringList args = argument.isEmpty() ? QStringList{} : QStringList{docPath(argument)};
    Window window(m_program.path(), steps, args);
    QCOMPARE(askedAll(window.user), dialogs);
    QCOMPARE(window.editorText(), text);
    QCOMPARE(window.ui->document->fileName(), docPath(fileName));
    QCOMPARE(window.ui->rt1->document()->isModified(), modified);
    QCOMPARE(window.ownText(), modified ? text : QString());
    for (auto it = leftoverOf.cbegin(); it != leftoverOf.cend(); ++it)
        QCOMPARE(QFileInfo::exists(it.value()), kept.contains(it.key()));
    QCOMPARE(readBytes(docPath("doc.c")), docHolds.toUtf8());
}

// The file exists exactly while there is unsaved text, each window with its own.
void TestRecovery::fileFollowsTheUnsavedText()
{
    DataHome home;
    ProgramFolder program;
    QVERIFY(program.isValid());
    QTemporaryDir docs;

    Window a(program.path(), {});
    QVERIFY(!a.recovery->filePath().isEmpty());
    QVERIFY(!QFileInfo::exists(a.recovery->filePath()));
    type(a.ui->rt1, "int a;\n");
    QTRY_COMPARE_WITH_TIMEOUT(a.ownText(), QStringLiteral("int a;\n"), 5000);
    // Unsaved work is the student's alone.
    QCOMPARE(QFile::permissions(a.recovery->filePath()) & 0x7077,
             QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFile::permissions(home.folder()) & 0x7077,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A second window keeps its own file.
    Window b(a.users, program.path());
    type(b.ui->rt1, "int b;");
    b.recovery->writeNow();
    QCOMPARE(b.ownText(), QStringLiteral("int b;"));
    QCOMPARE(a.ownText(), QStringLiteral("int a;\n"));

    a.user.will({docs.filePath("a.c")});
    a.ui->mnuFileSaveAs->trigger();
    QCOMPARE(a.ownText(), QString());

    // A build takes the text out of the editor only once it is safe on disk.
    type(a.ui->rt1, "int main(void) { return 0; }");
    a.user.will({docs.filePath("a.exe")});
    a.ui->Menu_Compile->trigger();
    QCOMPARE(a.ownText(), a.editorText());
    QVERIFY(QTest::qWaitFor([&a] { return !a.ui->buildRun->busy(); }, 30000));

    // Undoing back to the saved text leaves nothing unsaved.
    for (int i = 0; i < 50 && a.ui->rt1->document()->isModified(); ++i)
        a.ui->rt1->document()->undo();
    QVERIFY(!a.ui->rt1->document()->isModified());
    QCOMPARE(a.ownText(), QString());

    b.user.will({"no"});
    b.ui->mnuFileNew->trigger();
    QCOMPARE(askedAll(b.user), QStringList{"prompt"});
    QCOMPARE(b.ownText(), QString());

    type(b.ui->rt1, "x");
    b.recovery->writeNow();
    QCOMPARE(b.ownText(), QStringLiteral("x"));
    b.w.reset(); // a normal exit
    a.w.reset();
    QCOMPARE(home.everything(), QStringList());
}

void TestRecovery::damagedLeftovers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = Recovery::format({"int a; /* 中文 */", "", "GBK"});
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut short") << whole.chopped(3);
    QTest::newRow("longer than said") << whole + "x";
    QTest::newRow("header cut") << whole.left(10);
    QTest::newRow("not a header") << QByteArray("int main(void)\n{\n}\n");
    QTest::newRow("binary") << QByteArray("\x00\xff\x10\n\x80", 5);
    QTest::newRow("not UTF-8")
        << QByteArray(R"({"encoding":"GBK","length":4,"path":"","recovery":1})" "\n"
                      "\xd6\xd0\xce\xc4");
    QTest::newRow("another format")
        << QByteArray(R"({"encoding":"GBK","length":1,"path":"","recovery":2})" "\nx");
}

// A damaged leftover is set aside with a pane line; start-up and the other leftovers go on.
void TestRecovery::damagedLeftovers()
{
    QFETCH(QByteArray, bytes);
    DataHome home;
    const QString damaged = home.folder() + "/unsaved-damaged.txt";
    QVERIFY(writeBytes(damaged, bytes));
    QVERIFY(!leaveBehind(home.folder(), 1, {"int good;", "", "GBK"}).isEmpty());

    {
        Window window(m_program.path(), {"yes"});
        QCOMPARE(askedAll(window.user), QStringList{"ask 未命名"});
        QCOMPARE(window.editorText(), QStringLiteral("int good;"));
        const QString aside = home.folder() + "/unsaved-damaged.damaged";
        QVERIFY(window.ui->tx1->Text().contains(
            "\r\n恢复文件已损坏，已跳过：" + QDir::toNativeSeparators(aside)));
        QCOMPARE(readBytes(aside), bytes);
        QVERIFY(!QFileInfo::exists(damaged));
    }
    // Reported once.
    Window again(m_program.path(), {});
    QCOMPARE(askedAll(again.user), QStringList());
    QVERIFY(!again.ui->tx1->Text().contains("恢复文件"));
}

void TestRecovery::unusableFolder()
{
    QTemporaryDir dir;
    {
        // A data folder that cannot be made: a file stands in its way.
        const QString blocker = dir.filePath("blocker");
        QVERIFY(writeBytes(blocker, "x"));
        DataHome home(blocker);
        Window window(m_program.path(), {});
        const QString start = window.ui->tx1->Text();
        QVERIFY(notesMatch(lastNote(window.ui->tx1),
                           "\r\n无法写入恢复文件夹：" + QDir::toNativeSeparators(home.folder())
                               + "（…）"));
        QCOMPARE(start.count("恢复"), 1);
        type(window.ui->rt1, "int a;");
        window.recovery->writeNow();
        window.recovery->waitForDisk();
        QCoreApplication::processEvents();
        QCOMPARE(window.ui->tx1->Text(), start);
        QCOMPARE(window.editorText(), QStringLiteral("int a;"));
    }
    {
        // A folder that stops taking writes: one line, and writing resumes when it can.
        DataHome home;
        Window window(m_program.path(), {});
        const QString own = window.recovery->filePath();
        QVERIFY(QDir().mkpath(own)); // a folder where the file must go
        const QString start = window.ui->tx1->Text();
        for (const char *text : {"a", "b"}) {
            type(window.ui->rt1, text);
            window.recovery->writeNow();
            window.recovery->waitForDisk();
            QCoreApplication::processEvents();
        }
        QVERIFY(notesMatch(window.ui->tx1->Text().mid(start.size()),
                           "\r\n恢复文件写入失败：" + QDir::toNativeSeparators(own) + "（…）"));
        QVERIFY(QDir(own).removeRecursively());
        window.recovery->writeNow();
        QCOMPARE(window.ownText(), QStringLiteral("ab"));
    }
}

void TestRecovery::restoredTextKeepsItsEncoding_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("UTF-8") << "UTF-8" << QByteArray("int a; /* \xe4\xb8\xad */");
    QTest::newRow("UTF-8 with BOM")
        << "UTF-8 BOM" << QByteArray("\xef\xbb\xbfint a; /* \xe4\xb8\xad */");
    QTest::newRow("GB18030") << "GB18030" << QByteArray("int a; /* \xd6\xd0 */");
    // A record it does not know: as the file on disk is, here plain ASCII and so GBK.
    QTest::newRow("unknown") << "EBCDIC" << QByteArray("int a; /* \xd6\xd0 */");
}

// Save after Yes writes the encoding the text was edited in, whatever the file now holds.
void TestRecovery::restoredTextKeepsItsEncoding()
{
    QFETCH(QString, recorded);
    QFETCH(QByteArray, saved);
    DataHome home;
    QTemporaryDir docs;
    const QString doc = docs.filePath("u.c");
    QVERIFY(writeBytes(doc, "int old;\r\n"));
    QVERIFY(QDir().mkpath(home.folder()));
    QVERIFY(!leaveBehind(home.folder(), 1, {QStringLiteral("int a; /* 中 */"), doc, recorded})
                 .isEmpty());
    Window window(m_program.path(), {"yes"});
    QCOMPARE(window.ui->document->fileName(), doc);
    QVERIFY(window.ui->document->mnuFileSave_Click());
    QCOMPARE(readBytes(doc), saved);
}

// A file with two hard links is written where it stands. Killed at any moment of that save,
// the file is the old text or the new one, or the next start offers the new one.
void TestRecovery::killDuringSaveInPlace()
{
#ifndef Q_OS_UNIX
    QSKIP("hard links and SIGKILL are Unix fixtures");
#else
    // WRENPAD_KILL_MB=50 for the size a student's worst file reaches (with
    // QTEST_FUNCTION_TIMEOUT raised: each save starts a window holding that much text).
    const double megabytes = qEnvironmentVariableIsSet("WRENPAD_KILL_MB")
                                 ? qEnvironmentVariable("WRENPAD_KILL_MB").toDouble()
                                 : 4;
    const int kills = 10;
    QTemporaryDir docs;
    const QString path = docs.filePath("a.c"), link = docs.filePath("b.c");
    const QByteArray oldBytes = TextFile::encode(linesOf('o', megabytes * 0.8));
    const QString newText = linesOf('n', megabytes);
    const QByteArray newBytes = TextFile::encode(newText);

    // Runs one save; killed delayUs after the save starts, or after the file first changes
    // on disk (the write in place has begun) when fromWrite; never when delayUs is negative.
    // Says what became of the text, and how long the save and its write took.
    auto save = [&](qint64 delayUs, bool fromWrite, qint64 *saveUs,
                    qint64 *writeUs) -> QString {
        DataHome home;
        QFile::remove(path);
        QFile::remove(link);
        if (!writeBytes(path, oldBytes)
            || ::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData())
                   != 0)
            return QStringLiteral("no fixture");
        const TextFile::Stamp before = TextFile::stampOf(path);
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QCoreApplication::applicationFilePath(),
                    {kSaver, m_program.path(), path, QString::number(megabytes)});
        auto reap = qScopeGuard([&saver] { saver.kill(); saver.waitForFinished(); });
        while (!saver.canReadLine() && saver.waitForReadyRead(60000)) {
        }
        if (saver.readLine().trimmed() != "saving")
            return QStringLiteral("never saved");
        QElapsedTimer clock, writing;
        clock.start();
        if (fromWrite || delayUs < 0) {
            while (TextFile::stampOf(path) == before && saver.state() == QProcess::Running
                   && clock.elapsed() < 60000)
                QThread::yieldCurrentThread();
            writing.start();
        }
        if (delayUs >= 0) {
            // The point of the test is a kill at an unforeseen moment of the save.
            QThread::usleep(quint64(delayUs));
            saver.kill();
        }
        while (!saver.canReadLine() && saver.waitForReadyRead(60000)) {
        }
        if (saveUs)
            *saveUs = clock.nsecsElapsed() / 1000;
        if (writeUs)
            *writeUs = writing.nsecsElapsed() / 1000;
        saver.waitForFinished(60000);
        const QByteArray onDisk = readBytes(path);
        if (readBytes(link) != onDisk)
            return QStringLiteral("links differ");
        if (onDisk == oldBytes)
            return QStringLiteral("old");
        if (onDisk == newBytes)
            return QStringLiteral("new");
        const QStringList left = home.files();
        if (left.size() == 1) {
            const Recovery::Saved saved = savedIn(left.first());
            if (saved.text == newText && saved.fileName == path)
                return QStringLiteral("mixed, recovered");
        }
        return QStringLiteral("LOST");
    };

    qint64 saveUs = 0, writeUs = 0;
    QCOMPARE(save(-1, false, &saveUs, &writeUs), QStringLiteral("new"));
    QMap<QString, int> outcomes;
    for (int i = 0; i < kills; ++i) {
        // Half at any moment of the save, half within the write itself, most of those early
        // in it: the file is part old, part new only until the last byte is in, and the flush
        // that follows takes most of the write's time.
        const bool fromWrite = i % 2;
        const double r = QRandomGenerator::global()->generateDouble();
        const qint64 delayUs = fromWrite ? qint64(writeUs * r * r * r) : qint64(saveUs * r);
        const QString outcome = save(delayUs, fromWrite, nullptr, nullptr);
        ++outcomes[outcome];
        qInfo("killed %lld ms after the %s began: %s", delayUs / 1000,
              fromWrite ? "write" : "save", qPrintable(outcome));
        QVERIFY2(outcome == "old" || outcome == "new" || outcome == "mixed, recovered",
                 qPrintable(QStringLiteral("killed %1 µs after the %2 began: %3")
                                .arg(delayUs)
                                .arg(fromWrite ? "write" : "save", outcome)));
    }
    QStringList counts;
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        counts << QStringLiteral("%1 × %2").arg(it.value()).arg(it.key());
    qInfo("%.0f MB: save %lld ms, of which the write %lld ms; killed: %s", megabytes,
          saveUs / 1000, writeUs / 1000, qPrintable(counts.join(QStringLiteral(", "))));
#endif
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String(kTypist))
        return typist(args.mid(2));
    if (args.value(1) == QLatin1String(kSaver))
        return saver(args.mid(2));
    TestRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_recovery.moc"
