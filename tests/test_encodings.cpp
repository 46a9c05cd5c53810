// A user's file comes back byte for byte through the real Open and Save commands, whatever
// its encoding, and every character of it reaches the compiler.
#include "app/frmmain.h"
#include "document/document.h"
#include "platform/textfile.h"
#include "platform/ui/richtextbox.h"
#include "support/files.h"
#include "support/modaluser.h"
#include "support/pane.h"
#include "support/parts.h"
#include "support/programfolder.h"
#include "toolchain/buildrun.h"

#include <QAction>
#include <QDir>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

const QByteArray kUtf8Bom = hex("efbbbf");
const QByteArray kCrLf = "\r\n";

// A window in a program folder of its own, holding the shipped build and run scripts.
struct Fixture
{
    ProgramFolder dir;
    std::unique_ptr<frmmain> w;
    std::unique_ptr<Parts> ui;
    ModalUser user;

    Fixture()
    {
        w = std::make_unique<frmmain>(dir.path(), QStringList{});
        ui = std::make_unique<Parts>(w.get());
        w->show();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString lastNote() const { return ::lastNote(ui->tx1); }

    void open(const QString &file)
    {
        user.will({file});
        ui->mnuFileOpen->trigger();
    }
    // A file of these bytes in the folder, opened; its path.
    QString openWritten(const QString &name, const QByteArray &bytes)
    {
        const QString file = path(name);
        if (!writeBytes(file, bytes))
            qFatal("cannot write %s", qPrintable(file));
        open(file);
        return file;
    }
    // An edit undone, so that Save has something to write and the text is as loaded.
    void touch()
    {
        QTest::keyClicks(ui->rt1, QStringLiteral("x"));
        QTest::keyClick(ui->rt1, Qt::Key_Backspace);
    }
    void save() { ui->mnuFileSave->trigger(); }
};

} // namespace

class TestEncodings : public QObject
{
    Q_OBJECT
private slots:
    void roundTrips_data();
    void roundTrips();
    void saveAsKeepsTheEncodingNewTakesTheLocales();
    void lineTooLongIsRefused();
    void everyCharacterReachesTheCompiler_data();
    void everyCharacterReachesTheCompiler();
};

void TestEncodings::roundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");        // the editor's text must hold this
    QTest::addColumn<int>("undecodable");      // runs of bytes the encoding gives no meaning
    QTest::addColumn<QByteArray>("written");   // after Save (and Yes); empty: the bytes as read

    // "/* 中文字 */" (odd) and "中文" (even) in each encoding.
    const QByteArray odd8 = hex("2f2a20e4b8ade69687e5ad97202a2f"), even8 = hex("e4b8ade69687");
    const QByteArray oddGbk = hex("2f2a20d6d0cec4d7d6202a2f"), evenGbk = hex("d6d0cec4");
    const QString odd = QStringLiteral("/* 中文字 */"), even = QStringLiteral("中文");

    QTest::newRow("UTF-8, odd run") << odd8 + kCrLf << odd << 0 << QByteArray();
    QTest::newRow("UTF-8, even run") << even8 << even << 0 << QByteArray();
    QTest::newRow("UTF-8 BOM, odd run") << kUtf8Bom + odd8 << odd << 0 << QByteArray();
    QTest::newRow("UTF-8 BOM, pure ASCII") << kUtf8Bom + "int x;\r\n" << "int x;" << 0
                                           << QByteArray();
    QTest::newRow("UTF-8 BOM then U+FEFF") << kUtf8Bom + kUtf8Bom + "a" << "a" << 0 << QByteArray();
    QTest::newRow("UTF-8 beyond GBK: \u00a9 \u20ac \u2019 emoji")
        << hex("c2a920e282ac20e2809920f09f9880") << QStringLiteral("© € ’ \U0001F600") << 0
        << QByteArray();
    QTest::newRow("GBK, odd run") << oddGbk + kCrLf << odd << 0 << QByteArray();
    QTest::newRow("GBK, even run") << evenGbk << even << 0 << QByteArray();
    // Some GBK characters are well-formed UTF-8 by chance; a real text is still GBK.
    const QString paragraph = QStringLiteral(
        "/* 计算第n项的值，变量都在这里声明。输入两个整数，输出它们的最大公约数和最小公倍数。 */\r\n"
        "printf(\"第%d行的结果：%d\\n\", 行号, 结果); /* 函数结束，返回主程序 */\r\n");
    QTest::newRow("GBK paragraph") << TextFile::encode(paragraph) << paragraph << 0 << QByteArray();
    QTest::newRow("pure ASCII") << QByteArray("int main;\r\n") << "int main;" << 0 << QByteArray();
    // "中" then €, an emoji, U+2028, U+2029, U+FDD0, U+FDD1, U+FFFF and a leading U+FEFF.
    QTest::newRow("GB18030 four-byte characters")
        << hex("84319533d6d0a2e39439fc368136a6358136a636") + hex("8430fa328430fa338431a439")
        << QStringLiteral("中€\U0001F600\u2028") << 0 << QByteArray();
    QTest::newRow("UTF-16 LE with BOM") << hex("fffe2d4e87650d000a00") << even << 0 << QByteArray();
    QTest::newRow("UTF-16 BE with BOM") << hex("feff4e2d6587") << even << 0 << QByteArray();
    QTest::newRow("NUL bytes") << QByteArray("a\0b\r\n", 5) << QString("a") + QChar(0) + "b" << 0
                               << QByteArray();
    QTest::newRow("LF line ends become CR LF")
        << even8 + "\n\n" + even8 << even + "\r\n\r\n" + even << 0
        << even8 + kCrLf + kCrLf + even8;

    // Undecodable bytes: Save asks, and Yes writes U+FFFD in the file's own encoding.
    QTest::newRow("UTF-8 cut in its last character")
        << even8 + hex("e4b8") << even + QChar(QChar::ReplacementCharacter) << 2
        << even8 + hex("efbfbdefbfbd");
    QTest::newRow("UTF-8 BOM then invalid bytes")
        << kUtf8Bom + "a" + hex("ff") + even8 + hex("c0") << "a\ufffd" + even + "\ufffd" << 2
        << kUtf8Bom + "a" + hex("efbfbd") + even8 + hex("efbfbd");
    QTest::newRow("UTF-8 with a stray byte among many characters")
        << odd8 + hex("ff") + even8 + even8 + even8 << odd + "\ufffd" + even << 1
        << odd8 + hex("efbfbd") + even8 + even8 + even8;
    QTest::newRow("GBK with a stray byte") << evenGbk + hex("ff") + "x" << even + "\ufffdx" << 1
                                           << evenGbk + hex("8431a437") + "x";
    QTest::newRow("GBK cut in its last character")
        << evenGbk + hex("d6") << even + "\ufffd" << 1 << evenGbk + hex("8431a437");
    QTest::newRow("UTF-16 LE of odd length") << hex("fffe2d4e87") << "中\ufffd" << 1
                                             << hex("fffe2d4efdff");
}

// Open, Save, and the bytes on disk: unchanged unless a byte had no meaning, and then only
// after the user said Yes to a question whose default is No.
void TestEncodings::roundTrips()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(int, undecodable);
    QFETCH(QByteArray, written);
    Fixture f;
    const QString path = f.openWritten(QStringLiteral("file.c"), bytes);
    QVERIFY2(f.ui->rt1->Text().contains(shown), qPrintable(f.ui->rt1->Text()));
    const QString damageNote =
        QStringLiteral("\r\n文件中有 %1 处无法识别的字节，保存时会被替换：%2").arg(undecodable).arg(path);
    QCOMPARE(f.lastNote(), undecodable ? damageNote : QStringLiteral("\r\n打开文件：") + path);

    f.touch();
    if (undecodable) {
        f.user.will({"no"});
        f.save();
        QCOMPARE(f.user.seen.size(), 1);
        QCOMPARE(f.user.seen.first().text, QStringLiteral("文件中有 %1 处无法识别的字节，保存后它们会被替换，无法复原。是否仍要保存？").arg(undecodable));
        QCOMPARE(f.user.seen.first().defaultButton, f.user.seen.first().buttons.last());
        QCOMPARE(readBytes(path), bytes);
        QVERIFY(f.ui->document->isModified());
        f.user.will({"yes"});
    } else {
        f.user.will({});
    }
    f.save();
    QCOMPARE(f.user.seen.size(), undecodable ? 1 : 0);
    QCOMPARE(readBytes(path), written.isEmpty() ? bytes : written);
    QCOMPARE(f.lastNote(), QStringLiteral("\r\n保存文件：") + path);

    // Once saved, the file holds no undecodable bytes and Save no longer asks.
    f.touch();
    f.save();
    QCOMPARE(f.user.seen.size(), undecodable ? 1 : 0);
}

void TestEncodings::saveAsKeepsTheEncodingNewTakesTheLocales()
{
    Fixture f;
    const QString damaged = f.path(QStringLiteral("damaged.c"));
    const QString copy = f.path(QStringLiteral("copy.c"));
    QVERIFY(writeBytes(damaged, kUtf8Bom + hex("e4b8ad") + hex("ff")));
    f.open(damaged);
    // The typed name wins over the proposed file's row, as when the name box has the focus.
    f.user.beforeAnswering = [](QWidget *dialog) {
        if (auto *rows = dialog->findChild<QListView *>(QStringLiteral("listView")))
            rows->clearSelection();
    };

    // Another path does not ask, and gets the encoding and the mark.
    f.user.will({copy});
    f.ui->mnuFileSaveAs->trigger();
    QCOMPARE(f.user.kinds(), QStringList{"save"});
    QCOMPARE(readBytes(copy), kUtf8Bom + hex("e4b8ad") + hex("efbfbd"));
    // Back over the damaged file, it asks.
    f.user.will({damaged, "no"});
    f.ui->mnuFileSaveAs->trigger();
    QCOMPARE(f.user.kinds(), (QStringList{"save", "message"}));
    QCOMPARE(readBytes(damaged), kUtf8Bom + hex("e4b8ad") + hex("ff"));

    f.user.will({"no"});
    f.ui->mnuFileNew->trigger();
    f.ui->rt1->insertPlainText(QStringLiteral("中"));
    const QString fresh = f.path(QStringLiteral("new.c"));
    f.user.will({fresh});
    f.ui->mnuFileSave->trigger();
    QCOMPARE(readBytes(fresh), hex("e4b8ad")); // the tests run under a UTF-8 locale
}

// A line too long to lay out quickly is refused with its reason; the document stays.
void TestEncodings::lineTooLongIsRefused()
{
    Fixture f;
    const QString fits = f.path(QStringLiteral("fits.c"));
    const QString tooLong = f.path(QStringLiteral("long.c"));
    QVERIFY(writeBytes(fits, QByteArray(500000, 'x') + "\r\nint y;"));
    QVERIFY(writeBytes(tooLong, "int x;\r\n" + QByteArray(500001, 'x')));
    f.open(fits);
    QTRY_COMPARE(f.ui->document->fileName(), fits); // a text this long goes in piece by piece
    f.open(tooLong);
    QCOMPARE(f.ui->document->fileName(), fits);
    QVERIFY(f.ui->rt1->Text().endsWith(QStringLiteral("int y;")));
    QCOMPARE(f.lastNote(),
             QStringLiteral("\r\n打开失败：%1（有一行长达 %2 个字符，编辑器只能打开每行不超过 %3 个字符的文件）")
                 .arg(tooLong)
                 .arg(500001)
                 .arg(500000));
}

void TestEncodings::everyCharacterReachesTheCompiler_data()
{
    QTest::addColumn<QByteArray>("file"); // a UTF-8 source
    QTest::addColumn<QString>("output");
    const auto program = [](const char *body) {
        return QByteArray("#include <stdio.h>\n#include <string.h>\nint main(void)\n{\n") + body
               + "\n    return 0;\n}\n";
    };
    QTest::newRow("Chinese and the euro sign printed")
        << program("    printf(\"你好€\\n\");") << QStringLiteral("你好€");
    QTest::newRow("a GBK character keeps two bytes")
        << program("    printf(\"%d\\n\", (int)strlen(\"中文\"));") << QStringLiteral("4");
    QTest::newRow("beyond GBK in comments and strings")
        << program("    /* © 2024 ’quoted’ √ € \xF0\x9F\x98\x80 */\n"
                   "    printf(\"©€\xF0\x9F\x98\x80\\n\"); // ’ √")
        << QStringLiteral("©€\U0001F600");
}

// F9 on a UTF-8 source: it builds, and its output reads as written.
void TestEncodings::everyCharacterReachesTheCompiler()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, output);
    Fixture f;
    f.openWritten(QStringLiteral("prog.c"), file);
    f.ui->Menu_RunEXE->trigger();
    QVERIFY(QTest::qWaitFor([&f] { return !f.ui->buildRun->busy(); }, 30000));
    const QString pane = f.ui->tx1->Text();
    QVERIFY2(pane.contains(QStringLiteral("运行结果")), qPrintable(pane));
    QVERIFY2(pane.contains(QStringLiteral("\r\n") + output + QStringLiteral("\r\n")), qPrintable(pane));
}

QTEST_MAIN(TestEncodings)
#include "test_encodings.moc"
