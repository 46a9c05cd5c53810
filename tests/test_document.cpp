// Document commands through the real window, the real file dialog and real files.
#include "app/frmmain.h"
#include "document/document.h"
#include "platform/textfile.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/richtextbox.h"
#include "support/files.h"
#include "support/modaluser.h"
#include "support/pane.h"
#include "support/parts.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>

#include <clocale>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#endif

namespace {

// A shown window with an untitled document, in a folder of its own.
struct Fixture
{
    QTemporaryDir dir;
    frmmain w{dir.path(), {}};
    Parts ui{&w};
    ModalUser user;

    Fixture() { w.show(); }
    QString path(const QString &name) const { return dir.filePath(name); }

    QString lastNote() const { return ::lastNote(ui.tx1); }
    bool modified() const { return ui.rt1->document()->isModified(); }
    QString fileName() const { return ui.document->fileName(); }

    // The dialogs met, in order: "prompt" for the save prompt, another message box by its text.
    QStringList seen() const
    {
        QStringList list;
        for (const SeenDialog &d : user.seen) {
            if (d.kind != QLatin1String("message"))
                list << d.kind;
            else if (d.title == "新建文件" && d.text == "文件已修改，是否存盘？")
                list << QStringLiteral("prompt");
            else
                list << d.text;
        }
        return list;
    }

    void type(const QString &text) { QTest::keyClicks(ui.rt1, text); }

    // Opens the File menu as the user does, and closes it again.
    bool saveItemEnabled()
    {
        ui.mnuFile->popup(QPoint(0, 0));
        const bool enabled = ui.mnuFileSave->isEnabled();
        ui.mnuFile->hide();
        return enabled;
    }

    void drop(const QList<QUrl> &urls, const QString &text = QString())
    {
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isNull())
            data.setText(text);
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ui.rt1->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ui.rt1->viewport(), &drop);
        QCoreApplication::sendPostedEvents(ui.rt1); // the drop is handled once the drag is over
    }
};

} // namespace

class TestDocument : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void promptBeforeAbandoning_data();
    void promptBeforeAbandoning();
    void saveNamedAndUntitled();
    void saveItemFollowsModified();
    void saveAsProposals();
    void drops_data();
    void drops();
    void openAwkwardFiles_data();
    void openAwkwardFiles();
    void failedSaveLeavesOldFileWhole_data();
    void failedSaveLeavesOldFileWhole();
    void gbkRoundTrip();
    void otherProgramsChanges_data();
    void otherProgramsChanges();
    void watchFollowsTheFile();
    void hugePasteIsRefused();
    void quoteInTypedName_data();
    void quoteInTypedName();
    void saveAsAsksBeforeReplacing_data();
    void saveAsAsksBeforeReplacing();
    void newDocumentsTakeTheLocaleEncoding();
    void titleNamesTheDocument();
    void longFileLoadsInPieces();
};

void TestDocument::initTestCase()
{
    AppSetup::loadChineseTranslation(*qApp);
    AppSetup::insertFontSubstitutions();
}

void TestDocument::promptBeforeAbandoning_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("editor"); // "empty but modified", "unchanged", "modified"
    QTest::addColumn<QString>("answer"); // at the prompt, and what became of the save
    const QStringList commands{"new", "open", "exit", "close", "drop"};
    for (const QString &command : commands) {
        QTest::addRow("%s, empty but modified", qPrintable(command))
            << command << "empty but modified" << "";
        QTest::addRow("%s, unchanged", qPrintable(command)) << command << "unchanged" << "";
        for (const char *answer :
             {"no", "cancel", "yes, saved", "yes, dialog cancelled", "yes, write failed"})
            QTest::addRow("%s, modified, %s", qPrintable(command), answer)
                << command << "modified" << answer;
    }
}

// Every command that abandons the document asks first, and goes on only if the work is safe.
void TestDocument::promptBeforeAbandoning()
{
    QFETCH(QString, command);
    QFETCH(QString, editor);
    QFETCH(QString, answer);
    Fixture f;
    const QString other = f.path("other.c");
    QVERIFY(writeBytes(other, "int other;\r\n"));
    // A path under a regular file cannot be written, whatever the user's rights.
    QVERIFY(writeBytes(f.path("blocker"), "x"));
    const QString unwritable = f.path("blocker/saved.c");
    const QString saved = f.path("saved.c");
    QWidget otherWindow;
    otherWindow.show();

    f.type(QStringLiteral("int x;"));
    if (editor == QLatin1String("empty but modified"))
        f.ui.rt1->setText(QString());
    else if (editor == QLatin1String("unchanged"))
        f.ui.rt1->document()->setModified(false);
    const QString before = f.ui.rt1->Text();
    const bool prompts = editor == QLatin1String("modified");
    const bool goesOn = answer != QLatin1String("yes, dialog cancelled")
                        && answer != QLatin1String("yes, write failed")
                        && answer != QLatin1String("cancel");

    QStringList steps;
    QStringList expected;
    if (prompts) {
        steps << (answer.startsWith(QLatin1String("yes")) ? QStringLiteral("yes") : answer);
        expected << "prompt";
        if (answer.startsWith(QLatin1String("yes"))) {
            expected << "save";
            steps << (answer == QLatin1String("yes, saved")              ? saved
                      : answer == QLatin1String("yes, dialog cancelled") ? QStringLiteral("cancel")
                                                                        : unwritable);
        }
    }
    if (command == QLatin1String("open") && goesOn) {
        expected << "open";
        steps << other;
    }
    f.user.will(steps);

    if (command == QLatin1String("new"))
        f.ui.mnuFileNew->trigger();
    else if (command == QLatin1String("open"))
        f.ui.mnuFileOpen->trigger();
    else if (command == QLatin1String("exit"))
        f.ui.mnuFileExit->trigger();
    else if (command == QLatin1String("close"))
        f.w.close();
    else
        f.drop({QUrl::fromLocalFile(other)});
    QCOMPARE(f.seen(), expected);

    if (answer == QLatin1String("yes, saved"))
        QCOMPARE(readBytes(saved), QByteArray("int x;"));
    else
        QVERIFY(!QFile::exists(saved));
    if (answer == QLatin1String("yes, write failed")) {
        QVERIFY(!QFile::exists(unwritable));
        QVERIFY2(notesMatch(f.lastNote(), "\r\n保存失败：" + unwritable + "（…）"),
                 qPrintable(f.lastNote()));
    }

    const bool closes = command == QLatin1String("exit") || command == QLatin1String("close");
    QCOMPARE(f.w.isVisible(), !(closes && goesOn));
    QCOMPARE(otherWindow.isVisible(), !(command == QLatin1String("exit") && goesOn));
    if (!goesOn) {
        QCOMPARE(f.ui.rt1->Text(), before);
        QVERIFY(f.modified());
    } else if (command == QLatin1String("new")) {
        QCOMPARE(f.ui.rt1->Text(), QString());
        QCOMPARE(f.fileName(), QString());
        QVERIFY(!f.modified());
        QCOMPARE(f.lastNote(), QStringLiteral("\r\n新建文件"));
    } else if (command == QLatin1String("open") || command == QLatin1String("drop")) {
        QCOMPARE(f.ui.rt1->Text(), QStringLiteral("int other;\r\n"));
        QCOMPARE(f.fileName(), other);
        // A dropped file counts as a change; an opened one does not.
        QCOMPARE(f.modified(), command == QLatin1String("drop"));
        if (command == QLatin1String("open"))
            QCOMPARE(f.lastNote(), QStringLiteral("\r\n打开文件：") + other);
    }
}

void TestDocument::saveNamedAndUntitled()
{
    Fixture f;
    const QString path = f.path("a.c");
    f.type(QStringLiteral("main(){}"));
    f.user.will({path});
    f.ui.mnuFileSave->trigger();
    QCOMPARE(f.seen(), QStringList{"save"});
    QCOMPARE(f.user.proposed(), QStringList{QString()});
    QCOMPARE(readBytes(path), QByteArray("main(){}"));
    QCOMPARE(f.fileName(), path);
    QVERIFY(!f.modified());
    QCOMPARE(f.lastNote(), QStringLiteral("\r\n保存文件：") + path);

    // Named: written in place, no dialog.
    f.ui.rt1->insertPlainText(QStringLiteral("\n中")); // as an input method commits it
    f.user.will({});
    f.ui.mnuFileSave->trigger();
    QCOMPARE(f.seen(), QStringList());
    QCOMPARE(readBytes(path), QByteArray("main(){}\r\n\xe4\xb8\xad")); // a new file: UTF-8 here
    QVERIFY(!f.modified());
    QCOMPARE(f.ui.tx1->Text().count(QStringLiteral("保存文件：")), 2);
    // A line broken with Shift+Enter is shown as a new line, so it is one on disk too.
    QTest::keyClick(f.ui.rt1, Qt::Key_Return, Qt::ShiftModifier);
    f.type(QStringLiteral("x"));
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(path), QByteArray("main(){}\r\n\xe4\xb8\xad\r\nx"));

    // Cancelling an untitled Save writes nothing and keeps the work modified.
    f.ui.mnuFileNew->trigger();
    f.type(QStringLiteral("x"));
    f.user.will({"cancel"});
    f.ui.mnuFileSave->trigger();
    QCOMPARE(f.seen(), QStringList{"save"});
    QCOMPARE(f.fileName(), QString());
    QVERIFY(f.modified());
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"a.c"});
}

void TestDocument::saveItemFollowsModified()
{
    Fixture f;
    QVERIFY(!f.ui.mnuFileSave->isEnabled()); // nothing to save, before the menu is opened too
    QVERIFY(!f.saveItemEnabled());
    // A disabled item does not act: no dialog.
    f.ui.mnuFileSave->trigger();
    QCOMPARE(f.seen(), QStringList());
    f.type(QStringLiteral("x"));
    QVERIFY(f.saveItemEnabled());
    QVERIFY(f.ui.mnuFileSaveAs->isEnabled());
    f.user.will({f.path("b.c")});
    f.ui.mnuFileSaveAs->trigger();
    QVERIFY(!f.saveItemEnabled());
    QVERIFY(f.ui.mnuFileSaveAs->isEnabled());
    f.type(QStringLiteral("y"));
    // Ctrl+S saves at once, without the menu having been opened since the change.
    f.ui.mnuFileSave->trigger();
    QVERIFY(!f.modified());
    QCOMPARE(readBytes(f.path("b.c")), QByteArray("xy"));
    QVERIFY(!f.ui.mnuFileSave->isEnabled());
    f.type(QStringLiteral("y"));
    QVERIFY(f.saveItemEnabled());
    f.user.will({"no"});
    f.ui.mnuFileNew->trigger();
    QVERIFY(!f.saveItemEnabled());
}

// The shared dialog proposes the path chosen in its last use, by any command.
void TestDocument::saveAsProposals()
{
    Fixture f;
    const QString opened = f.path("opened.c");
    QVERIFY(writeBytes(opened, "int a;\r\n"));
    f.user.will({opened});
    f.ui.mnuFileOpen->trigger();
    QCOMPARE(f.user.proposed(), QStringList{QString()});

    // Named and unchanged, Save As still asks; cancelling writes and changes nothing.
    f.user.will({"cancel"});
    f.ui.mnuFileSaveAs->trigger();
    QCOMPARE(f.user.proposed(), QStringList{opened});
    QCOMPARE(f.fileName(), opened);
    f.user.will({"cancel"});
    f.ui.mnuFileSaveAs->trigger();
    QCOMPARE(f.user.proposed(), QStringList{QString()});

    // A compile-style use of the same dialog.
    const QString exe = f.path("prog.exe");
    f.user.will({exe});
    f.ui.cmd1->Filter = QStringLiteral("EXE文件|*.exe");
    f.ui.cmd1->FileName.clear();
    QVERIFY(f.ui.cmd1->ShowSave());
    const QString copy = f.path("copy.c");
    f.user.will({copy});
    f.ui.mnuFileSaveAs->trigger();
    QCOMPARE(f.user.proposed(), QStringList{exe});
    QCOMPARE(readBytes(copy), QByteArray("int a;\r\n"));
    QCOMPARE(f.fileName(), copy);
    QCOMPARE(f.lastNote(), QStringLiteral("\r\n另存文件：") + copy);
    QVERIFY(!QFile::exists(exe));

    // After the Save of a named document: nothing proposed.
    f.type(QStringLiteral("x"));
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(copy), QByteArray("int a;\r\nx"));
    QVERIFY(writeBytes(f.path("blocker"), "x"));
    const QString unwritable = f.path("blocker/x.c");
    f.user.will({unwritable});
    f.ui.mnuFileSaveAs->trigger();
    QCOMPARE(f.user.proposed(), QStringList{QString()});
    // A failed Save As keeps the old name and says so.
    QCOMPARE(f.fileName(), copy);
    QVERIFY2(notesMatch(f.lastNote(), "\r\n另存失败：" + unwritable + "（…）"),
             qPrintable(f.lastNote()));
}

void TestDocument::drops_data()
{
    QTest::addColumn<QStringList>("names");  // files made and dropped, in order
    QTest::addColumn<QString>("text");       // dragged text, if any
    QTest::addColumn<QString>("opened");     // the name that opens, if any
    QTest::newRow(".c") << QStringList{"a.c"} << QString() << "a.c";
    QTest::newRow(".C") << QStringList{"B.C"} << QString() << "B.C";
    QTest::newRow(".cpp") << QStringList{"a.cpp"} << QString() << "";
    QTest::newRow("two, .c second") << QStringList{"a.h", "b.c"} << QString() << "";
    QTest::newRow("two, .c first") << QStringList{"b.c", "a.h"} << QString() << "b.c";
    QTest::newRow("text only") << QStringList{} << "int dropped;" << "";
    QTest::newRow("folder named .c") << QStringList{"dir.c/"} << QString() << "";
    QTest::newRow("web address") << QStringList{"http://example.com/a.c"} << QString() << "";
}

void TestDocument::drops()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QFETCH(QString, opened);
    Fixture f;
    f.type(QStringLiteral("keep"));
    f.ui.rt1->document()->setModified(false);
    QList<QUrl> urls;
    for (const QString &name : names) {
        if (name.startsWith(QLatin1String("http"))) {
            urls << QUrl(name);
        } else if (name.endsWith(u'/')) {
            QVERIFY(QDir(f.dir.path()).mkdir(name));
            urls << QUrl::fromLocalFile(f.path(name.chopped(1)));
        } else {
            QVERIFY(writeBytes(f.path(name), "/* " + name.toUtf8() + " */"));
            urls << QUrl::fromLocalFile(f.path(name));
        }
    }
    const QString pane = f.ui.tx1->Text();
    f.drop(urls, text);
    QCOMPARE(f.seen(), QStringList());
    if (opened.isEmpty()) {
        QCOMPARE(f.ui.rt1->Text(), QStringLiteral("keep"));
        QCOMPARE(f.fileName(), QString());
        QVERIFY(!f.modified());
    } else {
        QCOMPARE(f.ui.rt1->Text(), "/* " + opened + " */");
        QCOMPARE(f.fileName(), f.path(opened));
        QVERIFY(f.modified());
        // Recoloured: caret after the last character, nothing selected.
        QCOMPARE(f.ui.rt1->SelStart(), f.ui.rt1->TextLength());
        QCOMPARE(f.ui.rt1->SelLength(), 0);
    }
    // Only a .c path that fails to load is reported.
    if (names == QStringList{"dir.c/"})
        QVERIFY2(notesMatch(f.lastNote(), "\r\n打开失败：" + f.path("dir.c") + "（…）"),
                 qPrintable(f.lastNote()));
    else
        QCOMPARE(f.ui.tx1->Text(), pane);
}

void TestDocument::openAwkwardFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("how"); // "file", "vanishes", "pipe"
    QTest::addColumn<QString>("shown");
    const QString bad(QChar::ReplacementCharacter);
    QTest::newRow("LF-only lines") << QByteArray("a\nb\n\nc") << "file"
                                   << "a\r\nb\r\n\r\nc";
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\x00\x01", 6) << "file"
                            << QString::fromLatin1("\x7f" "ELF\x00\x01", 6);
    QTest::newRow("not GBK") << QByteArray("a\xff" "b\x81") << "file" << "a" + bad + "b" + bad;
    QTest::newRow("vanishes after choosing") << QByteArray("x") << "vanishes" << "";
    QTest::newRow("named pipe") << QByteArray() << "pipe" << "";
}

// Awkward files load with every byte shown, or fail without touching the document.
void TestDocument::openAwkwardFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, how);
    QFETCH(QString, shown);
    Fixture f;
    const QString own = f.path("own.c");
    QVERIFY(writeBytes(own, "int own;"));
    f.user.will({own});
    f.ui.mnuFileOpen->trigger();
    f.type(QStringLiteral(" int more;"));

    const QString path = f.path("awkward.c");
    if (how == QLatin1String("pipe")) {
#ifdef Q_OS_LINUX
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
        QSKIP("named pipes are a Unix fixture");
#endif
    } else {
        QVERIFY(writeBytes(path, bytes));
    }
    if (how == QLatin1String("vanishes"))
        f.user.afterChoosing = [path] { QFile::remove(path); };
    f.user.will({"no", path});
    f.ui.mnuFileOpen->trigger();
    f.user.afterChoosing = nullptr;
    QCOMPARE(f.seen(), (QStringList{"prompt", "open"}));

    if (!shown.isEmpty()) {
        QCOMPARE(f.ui.rt1->Text(), shown);
        QCOMPARE(f.fileName(), path);
        QVERIFY(!f.modified());
        return;
    }
    QCOMPARE(f.ui.rt1->Text(), QStringLiteral("int own; int more;"));
    QCOMPARE(f.fileName(), own);
    QVERIFY(f.modified());
    QVERIFY2(notesMatch(f.lastNote(), "\r\n打开失败：" + path + "（…）"),
             qPrintable(f.lastNote()));
    // A later Save writes the document's own file, never the one that failed to open.
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(own), QByteArray("int own; int more;"));
    QCOMPARE(QFileInfo(path).isFile(), false);
    QCOMPARE(QFileInfo::exists(path), how == QLatin1String("pipe"));
}

void TestDocument::failedSaveLeavesOldFileWhole_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("linked"); // a second hard link: written in place
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << "full disk" << false << "磁盘空间不足";
    QTest::newRow("full disk, two hard links") << "full disk" << true << "磁盘空间不足";
    QTest::newRow("file size limit") << "file size limit" << false << "文件太大";
    QTest::newRow("file size limit, two hard links") << "file size limit" << true << "文件太大";
    QTest::newRow("no room beside it for the temporary copy") << "long name" << false
                                                             << "文件名太长";
}

// The write fails while the old file exists: it stays whole and the failure is reported.
// Each target fails even for root; the first two damage a file written in place.
void TestDocument::failedSaveLeavesOldFileWhole()
{
#ifndef Q_OS_LINUX
    QSKIP("these failing targets are Linux fixtures");
#else
    QFETCH(QString, target);
    QFETCH(bool, linked);
    QFETCH(QString, reason);
    Fixture f;
    const QByteArray old = "int old;\r\n";
    QString path = f.path("old.c");
    QString mountPoint;
    const rlimit noLimit{RLIM_INFINITY, RLIM_INFINITY};
    const auto restore = qScopeGuard([&mountPoint, noLimit] {
        setrlimit(RLIMIT_FSIZE, &noLimit);
        if (!mountPoint.isEmpty())
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    });
    if (target == QLatin1String("full disk")) {
        const QString small = f.path("small");
        QVERIFY(QDir().mkdir(small));
        if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a small tmpfs here");
        mountPoint = small;
        path = small + "/old.c";
    } else if (target == QLatin1String("long name")) {
        // NAME_MAX leaves no room for the temporary copy's suffix.
        path = f.path(QString(253, u'n') + ".c");
    }
    const QString victim = QFileInfo(path).dir().filePath("victim.c");
    QVERIFY(writeBytes(path, old));
    QVERIFY(writeBytes(victim, old));
    const QString link = QFileInfo(path).dir().filePath("link.c");
    if (linked)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    f.user.will({path});
    f.ui.mnuFileOpen->trigger();
    QCOMPARE(f.fileName(), path);

    if (target == QLatin1String("full disk")) {
        QFile filler(mountPoint + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, 'f')) == 4096) {
        }
    } else if (target == QLatin1String("file size limit")) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, RLIM_INFINITY};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    const QByteArray longer(8192, 'x');
    if (target != QLatin1String("long name")) {
        // Written in place, the file would be cut short.
        QVERIFY(!writeBytes(victim, longer));
        QVERIFY(readBytes(victim) != old);
    }

    f.ui.rt1->insertPlainText(QString::fromLatin1(longer));
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(path), old);
    QCOMPARE(f.lastNote(), "\r\n保存失败：" + path + "（" + reason + "）");
    QVERIFY(f.modified());
    if (linked) {
        QCOMPARE(readBytes(link), old);
        QCOMPARE(QFileInfo(path).size(), old.size());
    }
#endif
}

void TestDocument::gbkRoundTrip()
{
    Fixture f;
    const QString path = f.path("gbk.c");
    // "/* 中文 */", printf("你好"), a full-width comma and a tab, CR LF throughout.
    const QByteArray bytes = QByteArray::fromHex(
        "2f2a20d6d0cec4202a2f0d0a096d61696e28290d0a7b0d0a097072696e74662822c4e3bac322"
        "293ba3ac0d0a7d0d0a");
    QVERIFY(writeBytes(path, bytes));
    f.user.will({path});
    f.ui.mnuFileOpen->trigger();
    QVERIFY(f.ui.rt1->Text().contains(QStringLiteral("中文")));
    f.type(QStringLiteral("x"));
    QTest::keyClick(f.ui.rt1, Qt::Key_Backspace);
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(path), bytes);
}

namespace {

const QByteArray kOld = "int old;\r\n";
const QByteArray kTheirs = "int old;\r\nint theirs;\r\n";
const QByteArray kOurs = "int old;\r\nx";

// Another program at work on the file: an append as `echo >>` does, a replacement by rename as
// editors and version control do, a deletion, or a new time on the same bytes.
void otherProgram(const QString &change, const QString &path)
{
    if (change == QLatin1String("append")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(kTheirs.mid(kOld.size())), kTheirs.size() - kOld.size());
    } else if (change == QLatin1String("rename")) {
        QVERIFY(writeBytes(path + ".new", kTheirs));
        QCOMPARE(::rename(QFile::encodeName(path + ".new").constData(),
                          QFile::encodeName(path).constData()),
                 0);
    } else if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("touch")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
    }
}

void activate(QWidget *window)
{
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &event);
}

QString shortly(const QStringList &seen)
{
    QStringList names;
    for (const QString &text : seen)
        names << (text == Document::kReloadQuestion      ? QStringLiteral("reload?")
                  : text == Document::kOverwriteQuestion ? QStringLiteral("overwrite?")
                                                         : text);
    return names.join(u',');
}

} // namespace

void TestDocument::otherProgramsChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("edited");       // the editor's text changed before
    QTest::addColumn<QString>("then");      // "activate": the window comes back; "save"
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QByteArray>("onDisk"); // empty: no file
    QTest::addColumn<QByteArray>("inEditor");
    QTest::addColumn<bool>("modified");

    QTest::newRow("append, activate, reload") << "append" << false << "activate" << "yes"
                                              << "reload?" << kTheirs << kTheirs << false;
    // The editor's text is no longer on disk: Save and the close prompt keep it.
    QTest::newRow("append, activate, keep") << "append" << false << "activate" << "no"
                                            << "reload?" << kTheirs << kOld << true;
    QTest::newRow("append, edited, activate, keep") << "append" << true << "activate" << "no"
                                                    << "overwrite?" << kTheirs << kOurs << true;
    QTest::newRow("append, edited, activate, overwrite") << "append" << true << "activate"
                                                         << "yes" << "overwrite?" << kOurs
                                                         << kOurs << false;
    QTest::newRow("append, edited, save, keep") << "append" << true << "save" << "no"
                                                << "overwrite?" << kTheirs << kOurs << true;
    QTest::newRow("append, edited, save, overwrite") << "append" << true << "save" << "yes"
                                                     << "overwrite?" << kOurs << kOurs << false;
    QTest::newRow("rename, activate, reload") << "rename" << false << "activate" << "yes"
                                              << "reload?" << kTheirs << kTheirs << false;
    QTest::newRow("rename, edited, save, keep") << "rename" << true << "save" << "no"
                                                << "overwrite?" << kTheirs << kOurs << true;
    QTest::newRow("delete, activate") << "delete" << false << "activate" << ""
                                      << "" << QByteArray() << kOld << true;
    QTest::newRow("delete, edited, save") << "delete" << true << "save" << "" << "" << kOurs
                                          << kOurs << false;
    QTest::newRow("touched only, edited, save") << "touch" << true << "save" << "" << ""
                                                << kOurs << kOurs << false;
    QTest::newRow("touched only, activate") << "touch" << false << "activate" << "" << ""
                                            << kOld << kOld << false;
}

void TestDocument::otherProgramsChanges()
{
    QFETCH(QString, change);
    QFETCH(bool, edited);
    QFETCH(QString, then);
    QFETCH(QString, answer);
    QFETCH(QString, asked);
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, inEditor);
    QFETCH(bool, modified);
    Fixture f;
    const QString path = f.path("a.c");
    QVERIFY(writeBytes(path, kOld));
    f.user.will({path});
    f.ui.mnuFileOpen->trigger();
    QCOMPARE(f.fileName(), path);
    if (edited)
        f.type("x");
    otherProgram(change, path);
    if (QTest::currentTestFailed())
        return;

    f.user.will(answer.isEmpty() ? QStringList() : QStringList{answer});
    if (then == QLatin1String("activate")) {
        activate(&f.w);
        QTRY_COMPARE(shortly(f.seen()), asked);
        QTest::qWait(50); // the check runs once the activation is through
    } else {
        QCOMPARE(f.ui.mnuFileSave->isEnabled(), true);
        f.ui.mnuFileSave->trigger();
        QCOMPARE(shortly(f.seen()), asked);
    }
    if (!asked.isEmpty()) {
        const SeenDialog &question = f.user.seen.constFirst();
        // No is the default where Yes writes over the other program's version.
        QCOMPARE(question.defaultButton, question.buttons.value(asked == "overwrite?" ? 1 : 0));
    }
    QCOMPARE(QFileInfo::exists(path), !onDisk.isEmpty());
    QCOMPARE(readBytes(path), onDisk);
    QCOMPARE(TextFile::encode(f.ui.rt1->document()->toRawText()), inEditor);
    QCOMPARE(f.modified(), modified);
    if (change == QLatin1String("delete")) {
        QVERIFY2(f.ui.tx1->toPlainText().contains(then == QLatin1String("save")
                                                      ? "文件已被其他程序删除，重新写入：" + path
                                                      : "文件已被其他程序删除"),
                 qPrintable(f.ui.tx1->toPlainText()));
    }

    // Answered once: coming back to the window does not ask again about the same version.
    const qsizetype before = f.user.seen.size();
    activate(&f.w);
    QTest::qWait(50);
    QCOMPARE(f.user.seen.size(), before);
    // A save asks again whenever the file on disk is not the one the editor came from.
    if (modified && change != QLatin1String("delete")) {
        f.user.will({"no"});
        f.ui.mnuFileSave->trigger();
        QCOMPARE(shortly(f.seen()), QStringLiteral("overwrite?"));
        QCOMPARE(readBytes(path), onDisk);
    }
}

// After a reload or our own save, changes are still seen as they happen while the window is
// in front: the watch follows the file through replacements by rename.
void TestDocument::watchFollowsTheFile()
{
    Fixture f;
    const QString path = f.path("a.c");
    QVERIFY(writeBytes(path, kOld));
    f.user.will({path});
    f.ui.mnuFileOpen->trigger();
    f.user.will({});
    f.w.activateWindow();
    if (!QTest::qWaitForWindowActive(&f.w))
        QSKIP("the platform does not activate windows");

    // Our own save is not another program's.
    f.type("x");
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(path), kOurs);
    QTest::qWait(600);
    activate(&f.w);
    QTest::qWait(50);
    QCOMPARE(f.seen(), QStringList());
    QCOMPARE(f.lastNote(), "\r\n保存文件：" + path);

    // The window is in front again once the question has gone (offscreen, it is put there).
    auto backInFront = [&f] {
        f.w.activateWindow();
        return QTest::qWaitForWindowActive(&f.w);
    };
    for (const QString &change : {"append", "rename", "append", "rename"}) {
        f.user.will({"yes"});
        otherProgram(change, path);
        QTRY_COMPARE(shortly(f.seen()), QStringLiteral("reload?"));
        QTRY_COMPARE(TextFile::encode(f.ui.rt1->document()->toRawText()), readBytes(path));
        QVERIFY(!f.modified());
        QVERIFY(f.lastNote().endsWith("重新载入：" + path));
        QVERIFY(backInFront());
        f.user.will({"yes"});
        QVERIFY(writeBytes(path, kOld)); // the next round starts from the old text again
        QTRY_COMPARE(shortly(f.seen()), QStringLiteral("reload?"));
        QTRY_COMPARE(f.ui.rt1->Text(), QString::fromLatin1(kOld));
        QVERIFY(backInFront());
    }
}

// A line longer than the editor opens is refused on paste too, with the same reason, and the
// text stays as it was.
void TestDocument::hugePasteIsRefused()
{
    Fixture f;
    f.type("int a;");
    const QString line(2000000, u'x');
    QGuiApplication::clipboard()->setText(line);
    f.ui.rt1->setFocus();
    QTest::keyClick(f.ui.rt1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.ui.rt1->Text(), QStringLiteral("int a;"));
    QCOMPARE(f.lastNote(),
             QStringLiteral("\r\n粘贴失败：有一行长达 2000006 个字符，编辑器只能打开每行不超过 500000 个字符的文件"));
    // Many ordinary lines go in.
    QString lines;
    for (int i = 0; i < 1000; ++i)
        lines += QStringLiteral("int v%1;\n").arg(i);
    QGuiApplication::clipboard()->setText(lines);
    QTest::keyClick(f.ui.rt1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.ui.rt1->document()->blockCount(), 1001);
}

void TestDocument::quoteInTypedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("inside") << "a\"b.c";
    QTest::newRow("quoted words") << "say \"hi\" now.c";
    QTest::newRow("whole name quoted") << "\"q.c\"";
}

// A name typed into the save dialog is the file's name, quotes and all.
void TestDocument::quoteInTypedName()
{
    QFETCH(QString, name);
    Fixture f;
    f.type("int a;");
    const QString path = f.path(name);
    f.user.will({path});
    f.ui.mnuFileSave->trigger();
    QCOMPARE(f.fileName(), path);
    QCOMPARE(readBytes(path), QByteArray("int a;"));
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{name});
}

QTEST_MAIN(TestDocument)
#include "test_document.moc"

void TestDocument::saveAsAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("taken"); // what holds the name: "file", "folder", "read-only file"
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("refusal"); // the pane's reason after Yes; empty: replaced
    QTest::newRow("file, no") << "file" << "no" << "";
    QTest::newRow("file, yes") << "file" << "yes" << "";
    QTest::newRow("folder, no") << "folder" << "no" << "";
    QTest::newRow("folder, yes") << "folder" << "yes" << "这是一个文件夹，不能用文件替换";
    QTest::newRow("read-only file, yes") << "read-only file" << "yes" << "文件是只读的，没有替换";
}

// Save As never replaces a file unasked, No is the default, and a folder or a read-only file is
// refused after the question with nothing lost.
void TestDocument::saveAsAsksBeforeReplacing()
{
    QFETCH(QString, taken);
    QFETCH(QString, answer);
    QFETCH(QString, refusal);
    Fixture f;
    const QString target = f.path("taken.c");
    if (taken == QLatin1String("folder")) {
        // The dialog itself opens a folder typed as the name: one made just after it closed.
        f.user.afterChoosing = [&] {
            QVERIFY(QDir().mkdir(target));
            QVERIFY(writeBytes(target + "/inside.c", "kept"));
        };
    } else {
        QVERIFY(writeBytes(target, "old text"));
        if (taken == QLatin1String("read-only file"))
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
    }
    f.type(QStringLiteral("new text"));
    const QString pane = f.ui.tx1->Text();
    f.user.will({target, answer});
    f.ui.mnuFileSaveAs->trigger();

    QCOMPARE(f.user.kinds(), (QStringList{"save", "message"}));
    QCOMPARE(f.user.boxes(), (QStringList{"另存为", "文件“taken.c”已经存在，要替换它吗？", "是(&Y)", "否(&N)"}));
    QCOMPARE(f.user.seen.last().defaultButton, QStringLiteral("否(&N)"));
    const bool replaced = answer == QLatin1String("yes") && refusal.isEmpty();
    if (taken == QLatin1String("folder"))
        QCOMPARE(readBytes(target + "/inside.c"), QByteArray("kept"));
    else
        QCOMPARE(readBytes(target), replaced ? QByteArray("new text") : QByteArray("old text"));
    QCOMPARE(f.fileName(), replaced ? target : QString());
    QCOMPARE(f.modified(), !replaced);
    if (replaced)
        QCOMPARE(f.lastNote(), "\r\n另存文件：" + target);
    else if (!refusal.isEmpty())
        QCOMPARE(f.lastNote(), "\r\n另存失败：" + target + "（" + refusal + "）");
    else
        QCOMPARE(f.ui.tx1->Text(), pane);
}

// A new document is saved in the system's encoding (UTF-8 here), so other tools read its
// Chinese; a system encoding that cannot be used gives UTF-8, said once in the pane.
void TestDocument::newDocumentsTakeTheLocaleEncoding()
{
    Fixture f;
    f.ui.rt1->insertPlainText(QStringLiteral("/* 你好 */"));
    const QString utf8 = f.path("new.c");
    f.user.will({utf8});
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(utf8), QStringLiteral("/* 你好 */").toUtf8());
    QCOMPARE(f.lastNote(), "\r\n保存文件：" + utf8);

    // A file of pure ASCII takes the same encoding for what is typed into it later.
    const QString ascii = f.path("ascii.c");
    QVERIFY(writeBytes(ascii, "int x;\r\n"));
    f.user.will({ascii});
    f.ui.mnuFileOpen->trigger();
    f.ui.rt1->insertPlainText(QStringLiteral("/* 好 */"));
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(ascii), QByteArray("int x;\r\n") + QStringLiteral("/* 好 */").toUtf8());

    // The C locale's ASCII cannot hold Chinese.
    const QByteArray locale = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "C");
    auto restore = qScopeGuard([&] { setlocale(LC_CTYPE, locale.constData()); });
    f.ui.mnuFileNew->trigger();
    f.ui.rt1->insertPlainText(QStringLiteral("/* 你好 */"));
    const QString fallback = f.path("fallback.c");
    f.user.will({fallback});
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(fallback), QStringLiteral("/* 你好 */").toUtf8());
    QVERIFY2(f.ui.tx1->Text().endsWith("\r\n保存文件：" + fallback
                                      + "\r\n系统的编码 ANSI_X3.4-1968 不能保存中文，这个文件按 UTF-8 保存"),
             qPrintable(f.ui.tx1->Text()));
    f.ui.rt1->insertPlainText(QStringLiteral("x"));
    f.ui.mnuFileSave->trigger();
    QCOMPARE(f.lastNote(), "\r\n保存文件：" + fallback);
}

// "name.c - " before the caption, "未命名" while untitled, "*" while modified.
void TestDocument::titleNamesTheDocument()
{
    Fixture f;
    const QString caption = QStringLiteral(" - Wrenpad Windows版 （作者：Halvern Ostrin）");
    QCOMPARE(f.w.windowTitle().replace("[*]", ""), "未命名" + caption);
    QVERIFY(!f.w.isWindowModified());
    f.type(QStringLiteral("int x;"));
    QVERIFY(f.w.isWindowModified());
    const QString saved = f.path("名字.c");
    f.user.will({saved});
    f.ui.mnuFileSave->trigger();
    QCOMPARE(f.w.windowTitle().replace("[*]", ""), "名字.c" + caption);
    QVERIFY(!f.w.isWindowModified());
    f.ui.mnuFileNew->trigger();
    QCOMPARE(f.w.windowTitle().replace("[*]", ""), "未命名" + caption);
}

// A text of several pieces goes in whole, one piece per pass, none of it undoable.
void TestDocument::longFileLoadsInPieces()
{
    Fixture f;
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * Document::kPiece; ++i)
        bytes += "int value" + QByteArray::number(i) + " = " + QByteArray::number(i) + "; /* 值 */\r\n";
    const QString path = f.path("long.c");
    QVERIFY(writeBytes(path, bytes));
    f.user.will({path});
    f.ui.mnuFileOpen->trigger();
    QCOMPARE(f.fileName(), QString()); // named once the whole text is in
    // Meanwhile the window takes no input and does not close.
    QVERIFY(!f.w.isEnabled());
    QVERIFY(!f.w.close());
    QTRY_COMPARE_WITH_TIMEOUT(f.fileName(), path, 20000);
    QVERIFY(f.w.isEnabled());
    QVERIFY(f.w.isVisible());
    QCOMPARE(f.ui.rt1->Text(), QString::fromUtf8(bytes));
    QVERIFY(!f.modified());
    QVERIFY(!f.ui.rt1->document()->isUndoAvailable());
    QCOMPARE(f.lastNote(), "\r\n打开文件：" + path);
    f.ui.mnuFileSave->setEnabled(true);
    f.ui.mnuFileSave->trigger();
    QCOMPARE(readBytes(path), bytes);
}
