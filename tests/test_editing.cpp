// Editing aids: the Edit menu, the caret line and go-to-line, and the templates.
#include "app/frmmain.h"
#include "platform/textfile.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/richtextbox.h"
#include "support/modaluser.h"
#include "support/parts.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A program folder whose function/ holds the given files (UTF-8 names, GBK contents), and the
// main window on it, shown and active so that simulated keys reach the focus widget.
struct Window
{
    QTemporaryDir dir;
    std::unique_ptr<frmmain> w;
    std::unique_ptr<Parts> ui;

    // Builds the folder before the window so that frmmain already finds function/ and its files
    // when it is constructed; the library list is read back right after construction without any
    // reload.
    explicit Window(const QList<QPair<QString, QString>> &files = {})
    {
        QDir(dir.path()).mkdir("function");
        for (const auto &[name, text] : files)
            TextFile::writeText(dir.filePath("function/" + name), text);
        w = std::make_unique<frmmain>(dir.path(), QStringList{});
        ui = std::make_unique<Parts>(w.get());
        // Declared in this order so that destruction runs in reverse: the Parts view goes first,
        // then the window, then the temporary folder that the window was opened on.
        w->resize(900, 600); // room for the editor above the pane
        w->show();
        w->activateWindow();
        // A timeout here only warns, so tests that need the window active, such as the Alt+E and
        // key-click paths, fail later at their own checks rather than at this point.
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        // Simulated keys sent to the window go to this focus widget, so the editor has to hold
        // focus from the start.
        ui->rt1->setFocus();
    }
    // Lets a test write w->rt1 or w->mnuEdit for the widgets, while w.w reaches the frmmain
    // itself.
    const Parts *operator->() const { return ui.get(); }
    bool modified() const { return ui->rt1->document()->isModified(); }

    // Sets the text first and the selection after it, then clears the modified flag last, so
    // loading a test case never counts as a user edit and modified() reports only what the command
    // under test changed.
    void setEditor(const QString &text, int selStart, int selLength)
    {
        ui->rt1->setText(text);
        ui->rt1->setSelStart(selStart);
        ui->rt1->setSelLength(selLength);
        ui->rt1->document()->setModified(false);
    }
};

QClipboard *clipboard()
{
    return QGuiApplication::clipboard();
}

// The order of the values matters: enablingRule_data indexes its name table with int(clip), so
// Text, None and Picture map to entries 0, 1 and 2.
enum class Clip { Text, None, Picture };

// Text puts "old" on the clipboard, which the paste rows expect to insert and the other rows
// expect to find untouched; Picture leaves an image with no text; None leaves the clipboard empty.
void fillClipboard(Clip kind)
{
    if (kind == Clip::Text) {
        clipboard()->setText(QStringLiteral("old"));
    } else if (kind == Clip::Picture) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        clipboard()->setImage(picture);
    } else {
        clipboard()->clear();
    }
}

// Joins count copies of "abc" with CRLF, so every line except the last takes 5 characters. For
// example, lines(3) is 13 characters long and line n starts at offset (n - 1) * 5, which gives the
// 39999 * 5 used in goToLine_data.
QString lines(int count)
{
    QStringList list(count, QStringLiteral("abc"));
    return list.join(QStringLiteral("\r\n"));
}

} // namespace

class TestEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void enablingRule_data();
    void enablingRule();
    void editCommands_data();
    void editCommands();
    void caretLineCaption();
    void goToLine_data();
    void goToLine();
    void libraryInsert_data();
    void libraryInsert();
    void functionInsert();
    void insertStaged_data();
    void insertStaged();
    void shippedTemplatesCompile();
};

// The translation is loaded once before any test runs, which is why the captions and message-box
// texts below are compared in Chinese.
void TestEditing::initTestCase()
{
    AppSetup::loadChineseTranslation(*qApp);
}

// Builds every combination of two entry paths, two selection states and three clipboard kinds,
// which makes 12 rows.
void TestEditing::enablingRule_data()
{
    QTest::addColumn<bool>("rightClick");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<Clip>("clip");
    for (bool rightClick : {false, true})
        for (bool selection : {false, true})
            for (Clip clip : {Clip::Text, Clip::None, Clip::Picture}) {
                const char *clipName[] = {"text", "none", "picture"};
                QTest::addRow("%s, %s, clipboard %s", rightClick ? "right click" : "menu bar",
                              selection ? "selection" : "no selection", clipName[int(clip)])
                    << rightClick << selection << clip;
            }
}

void TestEditing::enablingRule()
{
    QFETCH(bool, rightClick);
    QFETCH(bool, selection);
    QFETCH(Clip, clip);
    Window w;
    w.setEditor(QStringLiteral("int a;\r\nint b;"), 2, selection ? 5 : 0);
    fillClipboard(clip);
    const QList<QAction *> items{w->mnuEditCopy, w->mnuEditCut, w->mnuEditdel, w->mnuEditPaste};
    // Copy, Cut and Delete follow the selection. Paste is enabled only when the clipboard holds
    // text; an empty clipboard or a picture disables it.
    const QList<bool> expected{selection, selection, selection, clip == Clip::Text};
    // Each action starts in the opposite of its expected state, so a pass proves that opening the
    // menu recomputes every one of them.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setEnabled(!expected[i]); // the rule must set each one
    w->mnuEditDSelectAll->setEnabled(true);

    // Any other pop-up, such as the editor's own context menu, is recorded and closed.
    QStringList otherPopups;
    // With a zero interval the timer fires on every pass of the event loop, so any other pop-up is
    // caught at once. Recording it makes the test fail, and closing it keeps that pop-up from
    // blocking the wait below.
    QTimer guard;
    guard.setInterval(0);
    connect(&guard, &QTimer::timeout, [&] {
        QWidget *popup = QApplication::activePopupWidget();
        if (popup && popup != w->mnuEdit) {
            otherPopups << popup->metaObject()->className();
            popup->close();
        }
    });
    guard.start();
    // The press is sent to the window handle, so the point inside the editor's viewport is
    // converted into window coordinates.
    const QPoint inEditor = w->rt1->viewport()->mapTo(w.w.get(), QPoint(20, 10));
    if (rightClick) // through the window, which also raises the context-menu request
        QTest::mousePress(w.w->windowHandle(), Qt::RightButton, {}, inEditor);
    else
        QTest::keyClick(w.w.get(), Qt::Key_E, Qt::AltModifier);
    // QTRY_COMPARE keeps polling until the Edit menu itself is the active pop-up or the default
    // timeout runs out.
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(w->mnuEdit));
    QCOMPARE(otherPopups, QStringList());
    for (int i = 0; i < items.size(); ++i)
        QVERIFY2(items[i]->isEnabled() == expected[i], qPrintable(items[i]->text()));
    QVERIFY(w->mnuEditDSelectAll->isEnabled());
    // The menu is hidden before the right button is released, so the release pairs with the press
    // and no button stays down for the clicks that follow.
    w->mnuEdit->hide();
    if (rightClick)
        QTest::mouseRelease(w.w->windowHandle(), Qt::RightButton, {}, inEditor);

    // The left and middle buttons pop nothing up.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        QTest::mouseClick(w->rt1->viewport(), button, {}, QPoint(20, 10));
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
}

// In t = "ab\r\n中d" the break counts as two positions, so the six characters give offsets 0 to 5.
// A selection of 1,4 covers "b\r\n中", the clipboard receives it with a bare LF, and cutting it
// leaves "ad" with the caret at 1.
void TestEditing::editCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedClipboard"); // LF line ends, as other programs expect
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("expectedLength");
    QTest::addColumn<bool>("modified");
    const QString t = QStringLiteral("ab\r\n中d");
    QTest::newRow("copy") << "copy" << t << 1 << 4 << t << "b\n中" << 1 << 4 << false;
    QTest::newRow("cut") << "cut" << t << 1 << 4 << "ad" << "b\n中" << 1 << 0 << true;
    // Pasting "old" over the "b" at 1,1 leaves the caret right after the insertion, at 1 + 3 = 4.
    // Pasting at 5, between 中 and d, leaves it at 5 + 3 = 8.
    QTest::newRow("paste over a selection") << "paste" << t << 1 << 1 << "aold\r\n中d" << "old" << 4
                                            << 0 << true;
    QTest::newRow("paste at the caret") << "paste" << t << 5 << 0 << "ab\r\n中oldd" << "old" << 8
                                        << 0 << true;
    QTest::newRow("delete") << "delete" << t << 1 << 4 << "ad" << "old" << 1 << 0 << true;
    QTest::newRow("select all") << "select all" << t << 3 << 0 << t << "old" << 0 << 6 << false;
    QTest::newRow("select all, empty") << "select all" << "" << 0 << 0 << "" << "old" << 0 << 0
                                       << false;
}

void TestEditing::editCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedClipboard);
    QFETCH(int, caret);
    QFETCH(int, expectedLength);
    QFETCH(bool, modified);
    Window w;
    w.setEditor(text, selStart, selLength);
    // Copy in colour over a picture: the clipboard ends with the bare characters alone.
    w->rt1->setSelColor(Qt::red);
    // Copy and cut start from a picture so that a leftover image format would show up. The other
    // commands start from "old" so that paste has text to insert and the rest can be seen to leave
    // the clipboard alone.
    fillClipboard(command == "copy" || command == "cut" ? Clip::Picture : Clip::Text);
    const QMap<QString, QAction *> actions{{"copy", w->mnuEditCopy},
                                           {"cut", w->mnuEditCut},
                                           {"paste", w->mnuEditPaste},
                                           {"delete", w->mnuEditdel},
                                           {"select all", w->mnuEditDSelectAll}};
    w->Text2->setFocus(); // Paste gives the editor the focus itself
    if (command == "delete")
        w->rt1->setFocus(); // Delete goes to the focus widget, normally the editor
    // The flag is cleared again after the colour change, so only the triggered command can set it.
    w->rt1->document()->setModified(false);
    actions[command]->trigger();
    QTRY_COMPARE(w->rt1->Text(), expectedText);
    QCOMPARE(w->rt1->SelStart(), caret);
    QCOMPARE(w->rt1->SelLength(), expectedLength);
    QCOMPARE(w.modified(), modified);
    QCOMPARE(clipboard()->text(), expectedClipboard);
    QCOMPARE(clipboard()->mimeData()->formats(), QStringList{"text/plain"});
}

// The caption stays bare until text is loaded. After that it shows the 1-based caret line with two
// blanks on each side of the number.
void TestEditing::caretLineCaption()
{
    Window w;
    QCOMPARE(w->Label2->text(), QStringLiteral("光标位置："));
    w.setEditor(lines(5), 0, 0);
    QCOMPARE(w->Label2->text(), QStringLiteral("光标位置：第  1  行"));

    auto clickLine = [&](int block, Qt::MouseButton button) {
        QTextCursor c(w->rt1->document()->findBlockByNumber(block));
        const QPoint at = w->rt1->cursorRect(c).center() + QPoint(2, 0);
        QTest::mouseClick(w->rt1->viewport(), button, {}, at);
    };
    clickLine(2, Qt::LeftButton);
    QTRY_COMPARE(w->Label2->text(), QStringLiteral("光标位置：第  3  行"));

    // Keys and go-to-line move it too.
    QTest::keyClick(w->rt1, Qt::Key_Down);
    QCOMPARE(w->Label2->text(), QStringLiteral("光标位置：第  4  行"));
    w->Text2->setText("2");
    w->Command3->click();
    QCOMPARE(w->Label2->text(), QStringLiteral("光标位置：第  2  行"));

    clickLine(4, Qt::MiddleButton); // does not move the caret
    QTRY_COMPARE(w->Label2->text(), QStringLiteral("光标位置：第  2  行"));
    clickLine(0, Qt::LeftButton);
    QTRY_COMPARE(w->Label2->text(), QStringLiteral("光标位置：第  1  行"));
}

void TestEditing::goToLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("selStart");  // -1: the caret did not move
    QTest::addColumn<int>("selLength");
    QTest::addColumn<bool>("message");
    const QString t = QStringLiteral("ab\r\ncd\r\nef");
    QTest::newRow("2") << t << "2" << 4 << 4 << false;
    QTest::newRow("last line") << t << "3" << 8 << 2 << false;
    QTest::newRow("past the end") << t << "4" << 8 << 0 << true;
    QTest::newRow("1, without its break") << t << "1" << 0 << 2 << false;
    QTest::newRow("1 followed by letters") << t << "1abc" << 0 << 2 << false;
    QTest::newRow("2 followed by letters") << t << "2abc" << -1 << 0 << false;
    QTest::newRow("empty") << t << "" << -1 << 0 << false;
    QTest::newRow("blanks only") << t << "   " << -1 << 0 << false;
    QTest::newRow("letters") << t << "abc" << -1 << 0 << false;
    QTest::newRow("0") << t << "0" << -1 << 0 << false;
    QTest::newRow("-3") << t << "-3" << -1 << 0 << false;
    QTest::newRow("between 0 and 1") << t << "0.5" << -1 << 0 << false;
    QTest::newRow("blanks around") << t << "  2  " << 4 << 4 << false;
    QTest::newRow("sign") << t << "+2" << 4 << 4 << false;
    QTest::newRow("2.5 rounds to even") << t << "2.5" << 8 << 2 << false;
    QTest::newRow("3.5 rounds to even") << t << "3.5" << 8 << 2 << false;
    QTest::newRow("2.4") << t << "2.4" << 4 << 4 << false;
    QTest::newRow("exponent") << t << "0.2e1" << 4 << 4 << false;
    QTest::newRow("exponent past the end") << t << "1e1" << 8 << 0 << true;
    QTest::newRow("huge exponent") << t << "1e400" << 8 << 0 << true;
    QTest::newRow("10^20") << t << "100000000000000000000" << 8 << 0 << true;
    QTest::newRow("empty first line") << "\r\nab" << "2" << 2 << 2 << false;
    QTest::newRow("empty line selected as its break") << "ab\r\n\r\ncd" << "2" << 4 << 2 << false;
    QTest::newRow("no break, 2") << "abc" << "2" << 0 << 0 << true;
    QTest::newRow("no break, 1") << "abc" << "1" << 0 << 3 << false;
    const QString big = lines(50000);
    QTest::newRow("line 40000 of 50000") << big << "40000" << 39999 * 5 << 5 << false;
    QTest::newRow("last of 50000") << big << "50000" << 49999 * 5 << 3 << false;
    QTest::newRow("50001 of 50000") << big << "50001" << 49999 * 5 << 0 << true;
    QTest::newRow("10^20 of 50000") << big << "1e20" << 49999 * 5 << 0 << true;
}

void TestEditing::goToLine()
{
    QFETCH(QString, text);
    QFETCH(QString, entry);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(bool, message);
    Window w;
    // The selection starts at 1,1 so that a rejected entry can be seen as an unmoved caret; rows
    // marked -1 compare against these values.
    w.setEditor(text, 1, 1);
    w->Text2->setFocus();
    w->Text2->setText(entry);
    {
        // An answer is supplied only when a box is expected. The captured title, message and
        // button captions must then match exactly, and no box may appear for the other rows.
        ModalUser user(message ? QStringList{"ok"} : QStringList());
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCoreApplication::processEvents();
        const QStringList shown{"提示", "查找行已经超过文本尾", "确定"};
        QCOMPARE(user.boxes(), message ? shown : QStringList());
    }
    // Every row, rejected entries included, hands the focus back to the editor and leaves the
    // editor's text unchanged.
    QCOMPARE(w.w->focusWidget(), static_cast<QWidget *>(w->rt1));
    QCOMPARE(w->rt1->SelStart(), selStart < 0 ? 1 : selStart);
    QCOMPARE(w->rt1->SelLength(), selStart < 0 ? 1 : selLength);
    QCOMPARE(w->rt1->Text(), text);
}

void TestEditing::libraryInsert_data()
{
    QTest::addColumn<QString>("entry");
    // A staged value is the first line of the library file, trailing blanks included, and only
    // when that line contains "# include" with the blank. Entries without '#', lines like
    // "#include", missing or empty files and the empty entry all keep the previous text.
    QTest::addColumn<QString>("staged"); // "keep": the staging box is unchanged
    QTest::newRow("name and #") << "stdio#" << "# include <stdio.h>";
    QTest::newRow("# anywhere") << "std#o!" << "# include <stdio.h>";
    QTest::newRow("chinese and blanks") << "我的 库#" << "# include \"我的 库.h\"  ";
    QTest::newRow("one character: .txt") << "#" << "# include <dot.h>";
    QTest::newRow("no #") << "语句*" << "keep";
    QTest::newRow("first line not an include") << "plain#" << "keep";
    QTest::newRow("#include without the blank") << "tight#" << "keep";
    QTest::newRow("missing file") << "none#" << "keep";
    QTest::newRow("empty file") << "empty#" << "keep";
    QTest::newRow("empty entry") << "" << "keep";
}

void TestEditing::libraryInsert()
{
    QFETCH(QString, entry);
    QFETCH(QString, staged);
    // The blank line gives the list an item whose data is the empty string, which the "empty
    // entry" row looks up.
    const QString load = QStringList{"stdio#", "std#o!", "我的 库#", "#", "语句*", "plain#", "",
                                     "tight#", "none#", "empty#"}.join("\r\n");
    Window w({{"load.txt", load},
              {"stdio.txt", "# include <stdio.h>\r\nputs(\"a\");\r\n"},
              {"std#o.txt", "# include <stdio.h>\r\n"},
              {"我的 库.txt", "# include \"我的 库.h\"  \r\nf();\r\n"},
              {".txt", "# include <dot.h>\r\n"},
              {"语句.txt", "# include <stdio.h>\r\nif (1) {}\r\n"},
              {"plain.txt", "int x;\r\n"},
              {"tight.txt", "#include <stdio.h>\r\n"},
              {"empty.txt", ""}});
    // Items are looked up by their data, which is the raw load.txt line. Only that data works
    // here, because the visible text drops the trailing marker, as functionInsert shows.
    const int index = w->Combo1_0->findData(entry);
    QVERIFY(index >= 0);
    w->Combo1_0->setCurrentIndex(index);
    w->Text1->setText("before");
    QTest::mouseClick(w->Command2_0, Qt::LeftButton);
    QCOMPARE(w->Text1->text(), staged == "keep" ? QStringLiteral("before") : staged);
    QVERIFY(!w.modified()); // the editor is never touched
    QCOMPARE(w->rt1->Text(), QString());
}

void TestEditing::functionInsert()
{
    Window w({{"load.txt", "a#\r\nb#\r\n"},
              {"a.txt", "# include <a.h>\r\nif (x)vbcrlf{VBCRLF}\r\nf();\r\n"},
              {"b.txt", "# include <b.h>\r\n"}});
    // Library "a" is selected first, so the template list holds a.txt's lines after the include:
    // the one with tokens at index 0 and "f();" at index 1.
    QCOMPARE(w->Combo1_1->currentIndex(), 0);
    // The lists read as names: no marker after a library, no token inside a template.
    QCOMPARE(w->Combo1_0->itemText(0), QStringLiteral("a"));
    // Only the lower-case token is shown as an arrow with blanks around it; "VBCRLF" in capitals
    // is displayed unchanged.
    QCOMPARE(w->Combo1_1->itemText(0), QStringLiteral("if (x) ↵ {VBCRLF}"));
    w->Combo1_1->setCurrentIndex(1);
    QTest::mouseClick(w->Command2_1, Qt::LeftButton);
    QCOMPARE(w->Text1->text(), QStringLiteral("f();"));
    w->Combo1_1->setCurrentIndex(0);
    QTest::mouseClick(w->Command2_1, Qt::LeftButton);
    QCOMPARE(w->Text1->text(), QStringLiteral("if (x)vbcrlf{VBCRLF}")); // tokens and all

    // A library without templates leaves nothing to stage.
    w->Combo1_0->setFocus();
    // Down moves the selection to library "b", whose file holds only its include line, so the
    // template list ends up empty.
    QTest::keyClick(w->Combo1_0, Qt::Key_Down);
    QCOMPARE(w->Combo1_1->count(), 0);
    QTest::mouseClick(w->Command2_1, Qt::LeftButton);
    QCOMPARE(w->Text1->text(), QStringLiteral("if (x)vbcrlf{VBCRLF}"));
    QVERIFY(!w.modified());
}

void TestEditing::insertStaged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("staged");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");
    const QString src = QStringLiteral("int a;\r\nint b;");
    const QString inc = QStringLiteral("# include <stdio.h>");
    // An include always goes in as a new first line, whatever the caret or selection. The
    // selection is dropped and the caret lands just past the inserted break: 19 + 2 = 21.
    QTest::newRow("include at the top, selection dropped")
        << src << 9 << 3 << inc << 1 << inc + "\r\n" + src << 21;
    // The second press inserts at the top again, so the caret stays at 21.
    QTest::newRow("include twice")
        << src << 14 << 0 << inc << 2 << inc + "\r\n" + inc + "\r\n" + src << 21;
    const QString literal = QStringLiteral("# include <a.h> vbcrlf +^%~(){}[] 中文");
    QTest::newRow("include typed literally") << src << 3 << 0 << literal << 1
                                             << literal + "\r\n" + src << literal.size() + 2;
    // The line is 10 + 9990 = 10000 characters, and the caret lands after it and its break, at
    // 10002.
    const QString longLine = "# include " + QString(9990, u'x');
    QTest::newRow("10,000-character include") << "" << 0 << 0 << longLine << 1 << longLine + "\r\n"
                                              << 10002;
    // A template replaces the selection "a;" at 4, and lower-case vbcrlf becomes CRLF. The
    // inserted "if (a)\r\n{\r\n}" is 12 characters long, so the caret ends at 4 + 12 = 16.
    QTest::newRow("template replaces the selection")
        << src << 4 << 2 << "if (a)vbcrlf{vbcrlf}" << 1 << "int if (a)\r\n{\r\n}\r\nint b;" << 16;
    QTest::newRow("continuation lines indented like the first")
        << "{\r\n    \r\n}" << 7 << 0 << "if (a)vbcrlf{vbcrlf}" << 1
        << "{\r\n    if (a)\r\n    {\r\n    }\r\n}" << 27;
    // Each press inserts "f();\r\n", 6 characters, so two presses end at 12.
    QTest::newRow("template twice") << "" << 0 << 0 << "f();vbcrlf" << 2 << "f();\r\nf();\r\n" << 12;
    QTest::newRow("VBCRLF untouched") << "ab" << 1 << 0 << "xVBCRLFVbCrLfy" << 1
                                      << "axVBCRLFVbCrLfyb" << 15;
    QTest::newRow("reserved characters") << "" << 0 << 0 << "+^%~(){}[]" << 1 << "+^%~(){}[]"
                                         << 10;
    // An empty staging box leaves both the text and the caret at 1 untouched, and the modified
    // check then expects false.
    QTest::newRow("empty staging changes nothing") << "ab" << 1 << 0 << "" << 1 << "ab" << 1;
    // The single token turns into a 2-character break, so 5000 + 2 + 4994 = 9996.
    const QString longTemplate = QString(5000, u'y') + "vbcrlf" + QString(4994, u'z');
    QTest::newRow("10,000-character template")
        << "" << 0 << 0 << longTemplate << 1 << QString(5000, u'y') + "\r\n" + QString(4994, u'z')
        << 9996;
}

void TestEditing::insertStaged()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, staged);
    QFETCH(int, presses);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    Window w;
    w.setEditor(text, selStart, selLength);
    // Insertion must not go through the clipboard, or at least must not leave anything on it; the
    // check near the end of the test relies on this value.
    clipboard()->setText(QStringLiteral("old"));
    w->Text1->setText(staged);
    for (int i = 0; i < presses; ++i) {
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCoreApplication::processEvents(); // the queued keys reach the editor
    }
    QTRY_COMPARE(w->rt1->Text(), expected);
    QCOMPARE(w->rt1->SelStart(), caret);
    QCOMPARE(w->rt1->SelLength(), 0);
    // The document is marked modified exactly when the insertion changed the text, so the
    // empty-staging row must leave the flag clear.
    QCOMPARE(w.modified(), expected != text);
    QCOMPARE(w->Text1->text(), staged); // kept for the next press
    QCOMPARE(clipboard()->text(), QStringLiteral("old")); // what the user copied stays
    // A single template press that changed the text, line breaks included, has to come back with
    // one undo step. Include rows are left out of this check.
    if (!staged.contains(QStringLiteral("# include")) && presses == 1 && expected != text) {
        w->rt1->undo(); // one step
        QCOMPARE(w->rt1->Text(), text);
    }
}

// Every shipped template, its tokens expanded, compiles under its library's include line:
// inside a main, or at file scope for the skeleton library.
void TestEditing::shippedTemplatesCompile()
{
    // QFINDTESTDATA finds the shipped load.txt relative to the test's sources, and the libraries
    // are read from that same folder.
    const QString functionDir = QFileInfo(QFINDTESTDATA("../dist/function/load.txt")).path() + "/";
    QStringList libraries;
    QVERIFY(TextFile::readLines(functionDir + "load.txt", &libraries));
    QTemporaryDir work;
    int templates = 0;
    QStringList failures;
    for (const QString &entry : libraries) {
        QStringList lines;
        // Drops the last character of each entry, the marker, to get the library's file name.
        const QString name = entry.chopped(1);
        QVERIFY2(TextFile::readLines(functionDir + name + ".txt", &lines), qPrintable(name));
        // Every library file must start with its include line and hold at least one template.
        QVERIFY2(lines.size() > 1 && lines.first().contains("# include"), qPrintable(name));
        const bool fileScope = name == QStringLiteral("框架");
        for (int i = 1; i < lines.size(); ++i) {
            ++templates;
            QString body = lines[i];
            // Only the lower-case token is expanded, matching what insertion does in insertStaged.
            body.replace("vbcrlf", "\r\n");
            // Programs in a C course start from stdio.h, so the templates may print.
            QString source = "# include <stdio.h>\r\n" + lines.first() + "\r\n";
            if (!fileScope)
                source += "int main(void)\r\n{\r\n" + body + "\r\n    return 0;\r\n}\r\n";
            else if (!body.contains("main("))
                source += body + "\r\nint main(void)\r\n{\r\n    return 0;\r\n}\r\n";
            else
                source += body + "\r\n";
            // Files are numbered t1.c, t2.c and so on by the running template count, so each
            // compile gets its own file.
            const QString file = work.filePath(QStringLiteral("t%1.c").arg(templates));
            QVERIFY(TextFile::writeText(file, source));
            QProcess cc;
            cc.setProcessChannelMode(QProcess::MergedChannels);
            QSignalSpy finished(&cc, &QProcess::finished);
            // Sources are compiled as GBK, the encoding the shipped files are read from, under C99
            // with -Wall -Wextra, and compiled only to an object file.
            cc.start("cc", {"-finput-charset=GBK", "-std=c99", "-Wall", "-Wextra", "-c", file, "-o",
                            file + ".o"});
            QVERIFY2(cc.waitForStarted(), "no system C compiler");
            QVERIFY(finished.wait(60000));
            const QString output = QString::fromLocal8Bit(cc.readAll());
            // Any output at all counts as a failure, warnings included. The failure is labelled
            // with the 1-based line of the template in its library file.
            if (cc.exitCode() != 0 || !output.isEmpty())
                failures << name + " " + QString::number(i + 1) + ":\n" + output;
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
    // Requires at least 20 templates, so an empty or shrunken set of shipped files cannot pass by
    // having nothing to compile.
    QVERIFY(templates >= 20);
}

QTEST_MAIN(TestEditing)
#include "test_editing.moc"
