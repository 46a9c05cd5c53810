// The message pane: banner, append-only growth, clear, caret always at the end.
#include "app/frmmain.h"
#include "app/messagepane.h"
#include "platform/ui/richtextbox.h"
#include "support/parts.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

class TestPane : public QObject
{
    Q_OBJECT
private slots:
    void appendsAndClears();
    void caretFollowsEveryChange();
    void clearCommandOnF1();
    void longLogIsKeptWhole();
    void floodArrivesInPieces();
    void longLinesAreCut_data();
    void longLinesAreCut();

private:
    static void verifyCaretAtEnd(const RichTextBox *tx1)
    {
        QCOMPARE(tx1->SelStart(), tx1->TextLength());
        QCOMPARE(tx1->SelLength(), 0);
    }
};

void TestPane::appendsAndClears()
{
    QTemporaryDir dir;
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    const QString banner = QStringLiteral("Wrenpad windows版 作者：Halvern Ostrin");
    QCOMPARE(MessagePane::kBanner, banner);
    QCOMPARE(ui.tx1->Text(), banner + "\r\n");

    // After start-up the first note shows an empty line under the banner.
    ui.pane->appendToPane(QStringLiteral("\r\n新建文件"));
    const QString block = QStringLiteral("\r\n              编译成功\r\n"
                                         "******************************************\r\n");
    ui.pane->appendToPane(block);
    ui.pane->appendToPane(QStringLiteral("\r\n打开文件：/tmp/a.c"));
    QCOMPARE(ui.tx1->Text(), banner + "\r\n\r\n新建文件" + block + "\r\n打开文件：/tmp/a.c");

    // After a clear the first block follows the banner line directly.
    ui.pane->Menu_cls_Click();
    QCOMPARE(ui.tx1->Text(), banner);
    ui.pane->Menu_cls_Click();
    QCOMPARE(ui.tx1->Text(), banner);
    ui.pane->appendToPane(QStringLiteral("\r\n保存文件：/tmp/b.c"));
    QCOMPARE(ui.tx1->Text(), banner + "\r\n保存文件：/tmp/b.c");

    // A build's messages start under a line of their own.
    ui.pane->separateBuild();
    QCOMPARE(ui.tx1->Text(), banner + "\r\n保存文件：/tmp/b.c\r\n─────────────────────");
}

void TestPane::caretFollowsEveryChange()
{
    QTemporaryDir dir;
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    w.show();
    verifyCaretAtEnd(ui.tx1);

    // A user's selection in the pane is dropped by the next append.
    ui.tx1->setSelStart(0);
    ui.tx1->setSelLength(7);
    QCOMPARE(ui.tx1->SelText(), QStringLiteral("Wrenpad"));
    ui.pane->appendToPane(QStringLiteral("\r\nline"));
    verifyCaretAtEnd(ui.tx1);

    ui.tx1->setSelStart(0);
    ui.pane->Menu_cls_Click();
    verifyCaretAtEnd(ui.tx1);

    // The last line is in view.
    for (int i = 0; i < 200; ++i)
        ui.pane->appendToPane(QStringLiteral("\r\n%1").arg(i));
    QCoreApplication::processEvents();
    const QScrollBar *bar = ui.tx1->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestPane::clearCommandOnF1()
{
    QTemporaryDir dir;
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    ui.pane->appendToPane(QStringLiteral("\r\nsomething"));
    QTest::keyClick(&w, Qt::Key_F1);
    QCOMPARE(ui.tx1->Text(), QStringLiteral("Wrenpad windows版 作者：Halvern Ostrin"));
    verifyCaretAtEnd(ui.tx1);
}

void TestPane::longLogIsKeptWhole()
{
    QTemporaryDir dir;
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    QString expected = ui.tx1->Text();
    for (int i = 0; i < 10000; ++i) {
        const QString block = QStringLiteral("\r\n第%1行 output").arg(i);
        ui.pane->appendToPane(block);
        expected += block;
    }
    QCOMPARE(ui.tx1->Text(), expected);
    QCOMPARE(ui.tx1->document()->blockCount(), 10002);
    verifyCaretAtEnd(ui.tx1);
}

void TestPane::floodArrivesInPieces()
{
    QTemporaryDir dir;
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    const QString start = ui.tx1->Text();
    QString flood;
    for (int i = 0; i < 100000; ++i)
        flood += QStringLiteral("\r\n第%1行").arg(i);
    int changes = 0;
    connect(ui.tx1, &RichTextBox::Change, [&] { ++changes; });

    // The first piece is in at once, the rest follow pass by pass, each after whole lines;
    // a note meanwhile waits its turn.
    ui.pane->appendToPane(flood);
    QVERIFY(ui.pane->arriving());
    const QString first = ui.tx1->Text().mid(start.size());
    QVERIFY(first.size() <= MessagePane::kPiece && flood.startsWith(first));
    QVERIFY(first.endsWith(u'\n'));
    ui.pane->note(QStringLiteral("笔记"));
    QVERIFY(QTest::qWaitFor([&] { return !ui.pane->arriving(); }));
    QCOMPARE(ui.tx1->Text(), start + flood + QStringLiteral("\r\n笔记"));
    // One change, and one caret move, per piece rather than per line.
    QVERIFY2(changes > 2 && changes <= flood.size() / (MessagePane::kPiece - 16) + 3,
             qPrintable(QString::number(changes)));
    verifyCaretAtEnd(ui.tx1);

    // Clearing drops what has not arrived yet.
    ui.pane->appendToPane(flood);
    ui.pane->Menu_cls_Click();
    QVERIFY(!ui.pane->arriving());
    QCoreApplication::processEvents();
    QCOMPARE(ui.tx1->Text(), QStringLiteral("Wrenpad windows版 作者：Halvern Ostrin"));
}

void TestPane::longLinesAreCut_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("shown");
    const qsizetype n = MessagePane::kLongestLine;
    const QString a(n, u'a');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("at the limit") << "\r\n" + a << "\r\n" + a;
    QTest::newRow("one over") << "\r\n" + a + "b" << "\r\n" + a + "\r\nb";
    QTest::newRow("two and a bit, then a short line")
        << "\r\n" + a + a + "xy\r\nshort" << "\r\n" + a + "\r\n" + a + "\r\nxy\r\nshort";
    // A character made of two UTF-16 units is never split between two lines.
    QTest::newRow("pair across the cut")
        << "\r\n" + QString(n - 1, u'a') + emoji << "\r\n" + QString(n - 1, u'a') + "\r\n" + emoji;
}

void TestPane::longLinesAreCut()
{
    QFETCH(QString, block);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    const QString before = ui.tx1->Text();
    ui.pane->appendToPane(block);
    QCOMPARE(ui.tx1->Text(), before + shown);
}

QTEST_MAIN(TestPane)
#include "test_pane.moc"
