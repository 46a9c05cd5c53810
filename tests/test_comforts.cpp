// Editing comforts: line numbers, auto-indent, bracket pairs, find and replace, undo and redo,
// go-to-line in the middle of the view.
#include "app/frmmain.h"
#include "editing/brackets.h"
#include "editing/findbox.h"
#include "editing/linenumbers.h"
#include "platform/ui/richtextbox.h"
#include "support/parts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <memory>

namespace {

// The main window on an empty program folder, shown and active so that keys reach the editor.
struct Window
{
    // The temporary folder is declared before w so it exists when the window is built from its
    // path, and since members are destroyed in reverse order it outlives the window and ui.
    QTemporaryDir dir;
    std::unique_ptr<frmmain> w;
    // Built over the window and declared after w, so it is destroyed before the window whose
    // widgets it reaches.
    std::unique_ptr<Parts> ui;

    Window()
    {
        w = std::make_unique<frmmain>(dir.path(), QStringList{});
        ui = std::make_unique<Parts>(w.get());
        w->resize(900, 600);
        w->show();
        w->activateWindow();
        // Keys sent by QTest are handled like a user's only in an active window; a failed wait
        // just warns, and the later checks decide the test.
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        // Starting with focus in rt1 lets tests that check where focus returns, or send keys to
        // the whole window, begin from the editor.
        ui->rt1->setFocus();
    }
    // Lets tests write w->Label2 or w->Command3 to reach the Parts members directly.
    const Parts *operator->() const { return ui.get(); }
    RichTextBox *editor() const { return ui->rt1; }
    // Each call looks the child up again by object name under the window, so no pointer is cached
    // across the test.
    FindBox *findBox() const { return part<FindBox>(w.get(), "findBox"); }
    LineNumbers *gutter() const { return part<LineNumbers>(w.get(), "lineNumbers"); }

    // The text with "|" where the caret goes ("\n" between lines).
    void setEditor(QString text)
    {
        // For "ab|c" the caret is 2 and the text "abc"; with no "|", indexOf gives -1 and qMax
        // puts the caret at the start.
        const int caret = int(text.indexOf(u'|'));
        text.remove(u'|');
        editor()->setPlainText(text);
        QTextCursor c = editor()->textCursor();
        c.setPosition(qMax(0, caret));
        editor()->setTextCursor(c);
    }
    // Inverse of setEditor: expected strings in the same "|" notation compare directly; a
    // selection's anchor is not shown.
    QString editorWithCaret() const
    {
        QString text = editor()->toPlainText();
        return text.insert(editor()->textCursor().position(), u'|');
    }
};

// One key per item: "enter", "shift+enter", or a character typed as itself.
void press(QWidget *widget, const QStringList &keys)
{
    // keyClicks types every character of an item in turn, so "if (a) {" is eight key presses while
    // "}" is one.
    for (const QString &key : keys) {
        if (key == "enter")
            QTest::keyClick(widget, Qt::Key_Return);
        else if (key == "shift+enter")
            QTest::keyClick(widget, Qt::Key_Return, Qt::ShiftModifier);
        else
            QTest::keyClicks(widget, key);
    }
}

// Lines are joined with no trailing newline, so numbered(3) gives exactly three blocks and block
// n-1 holds "line n".
QString numbered(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("line %1").arg(i);
    return list.join(u'\n');
}

} // namespace

// Each slot builds its own Window, so no state is carried from one test or data row to the next.
class TestComforts : public QObject
{
    Q_OBJECT
private slots:
    void autoIndent_data();
    void autoIndent();
    void templateInsertsKeepTheirText();
    void caretLineAndGoToByKeys();
    void editsInsideTheWidestLine();
    void brackets_data();
    void brackets();
    void find_data();
    void find();
    void findBoxKeys();
    void replace();
    void redoKeys();
    void lineNumbers();
    void goToLineCentres_data();
    void goToLineCentres();
};

// Before and after use the "|" caret notation of setEditor; keys follow the press convention.
void TestComforts::autoIndent_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("after");
    const QStringList enter{"enter"};
    QTest::newRow("keeps spaces") << "    a;|" << enter << "    a;\n    |";
    QTest::newRow("keeps tabs") << "\t\ta;|" << enter << "\t\ta;\n\t\t|";
    QTest::newRow("mixed") << " \t a;|" << enter << " \t a;\n \t |";
    QTest::newRow("after {") << "int main()\n{|" << enter << "int main()\n{\n    |";
    QTest::newRow("after indented { and blanks") << "    if (x) {  |" << enter
                                                   << "    if (x) {  \n        |";
    // Enter between braces opens them up: a new line one step (four spaces) deeper than the "{"
    // line, and "}" moved to its own line at the outer indent.
    QTest::newRow("{|} opens up") << "    {|}" << enter << "    {\n        |\n    }";
    // A "{" that is not the last thing on the line adds no step, and here the line has no indent
    // to copy.
    QTest::newRow("{ not last") << "{ x = 1;|" << enter << "{ x = 1;\n|";
    // Shift+Enter indents like Enter: two spaces copied plus a four-space step gives six.
    QTest::newRow("shift+enter") << "  {|" << QStringList{"shift+enter"} << "  {\n      |";
    QTest::newRow("empty previous line") << "    a;\n|" << enter << "    a;\n\n|";
    // Only the whitespace left of the caret stays on the first line; the new line copies it and
    // the rest, "  a;", follows the caret.
    QTest::newRow("caret inside the indentation") << "  |  a;" << enter << "  \n  |  a;";
    QTest::newRow("selection replaced") << "    x|" << enter << "    x\n    |";
    // A "}" typed on a line of only whitespace takes one step off: eight spaces become four, two
    // tabs become one, and two spaces, less than a step, go to column 0.
    QTest::newRow("} takes a step off") << "{\n        |" << QStringList{"}"} << "{\n    }|";
    QTest::newRow("} after a tab") << "\t\t|" << QStringList{"}"} << "\t}|";
    QTest::newRow("} after two spaces") << "  |" << QStringList{"}"} << "}|";
    // Text before the caret on that line means the "}" goes in plainly.
    QTest::newRow("} not first") << "    a |" << QStringList{"}"} << "    a }|";
    QTest::newRow("} at column 0") << "|" << QStringList{"}"} << "}|";
    QTest::newRow("a block typed") << "|" << QStringList{"if (a) {", "enter", "b;", "enter", "}"}
                                   << "if (a) {\n    b;\n}|";
}

void TestComforts::autoIndent()
{
    QFETCH(QString, before);
    QFETCH(QStringList, keys);
    QFETCH(QString, after);
    Window w;
    w.setEditor(before);
    press(w.editor(), keys);
    QCOMPARE(w.editorWithCaret(), after);
    // The key and its indentation go in, and come out, as one step.
    w.editor()->undo();
    // Only single-key rows check undo, since several keys may make several undo steps.
    if (keys.size() == 1)
        QCOMPARE(w.editorWithCaret().remove(u'|'), QString(before).remove(u'|'));
}

void TestComforts::templateInsertsKeepTheirText()
{
    Window w;
    w.setEditor("    {|\n}");
    // Text1 holds the template and Command1 inserts it; the expected text shows it going in as its
    // own line above the caret's line, with its spaces and trailing "{" unchanged and the caret
    // left at the start of the old line.
    w->Text1->setText("    # include <a.h>  {");
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    // Handles events queued by the click before the text is checked.
    QCoreApplication::processEvents();
    QCOMPARE(w.editorWithCaret(), "    # include <a.h>  {\n|    {\n}");
    w.editor()->undo(); // one step
    QCOMPARE(w.editor()->toPlainText(), "    {\n}");

    // A template goes in at the caret, each further line indented like the caret's, in one
    // step; the clipboard keeps what the user copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    w.setEditor("{\n    |\n}");
    w->Text1->setText("if (a)vbcrlf{vbcrlf}");
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    // The "vbcrlf" markers in the template become line breaks, each new line takes the caret
    // line's four spaces, and the caret ends after the last inserted character.
    QCOMPARE(w.editorWithCaret(), "{\n    if (a)\n    {\n    }|\n}");
    // Inserting the template must leave the clipboard as the user set it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied"));
    w.editor()->undo();
    // One undo removes the whole template and leaves the caret line's own spaces.
    QCOMPARE(w.editor()->toPlainText(), "{\n    \n}");
}

// The caret line follows the keyboard too, and Enter in the go-to box goes to the line.
void TestComforts::caretLineAndGoToByKeys()
{
    Window w;
    w.setEditor("a\nb\nc|");
    QTest::keyClick(w.editor(), Qt::Key_Up);
    QCOMPARE(w->Label2->text(), QStringLiteral("光标位置：第  2  行"));
    QTest::keyClick(w.editor(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(w->Label2->text(), QStringLiteral("光标位置：第  1  行"));
    // Text2 is the go-to box; Return there selects the target line and gives focus back to the
    // editor.
    w->Text2->setText("3");
    QTest::keyClick(w->Text2, Qt::Key_Return);
    QCOMPARE(w.editor()->textCursor().selectedText(), QStringLiteral("c"));
    QCOMPARE(w->Label2->text(), QStringLiteral("光标位置：第  3  行"));
    QVERIFY(w.editor()->hasFocus());
}

// Edits inside the widest line lay it out anew: wider, narrower, and with a second row.
void TestComforts::editsInsideTheWidestLine()
{
    Window w;
    // A 400-character line that decides the document's width.
    const QString wide(400, u'w');
    w.setEditor("int a;\n" + wide + "|\nint b;");
    QTextDocument *doc = w.editor()->document();
    // The block handle stays valid across edits made within the same block, so it is read again
    // after each step.
    const QTextBlock line = doc->findBlockByNumber(1);
    const qreal width = doc->documentLayout()->documentSize().width();
    QTest::keyClicks(w.editor(), "xyz");
    QVERIFY(doc->documentLayout()->documentSize().width() > width);
    // All 403 characters stay on one layout line: the line grows rather than wrapping.
    QCOMPARE(line.layout()->lineAt(0).textLength(), 403);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.editor(), Qt::Key_Backspace);
    QTest::keyClick(w.editor(), Qt::Key_Left);
    // Three Backspaces remove "xyz", then Left and Delete remove one "w", leaving 399.
    QTest::keyClick(w.editor(), Qt::Key_Delete);
    QCOMPARE(line.text(), QString(399, u'w'));
    QCOMPARE(line.layout()->lineCount(), 1);
    QCOMPARE(line.layout()->lineAt(0).textLength(), 399);
    // A line separator splits the block into two layout lines without making a new block.
    w.editor()->insertPlainText(QString(QChar::LineSeparator));
    QCOMPARE(line.layout()->lineCount(), 2);
    // document lineCount counts layout lines: three blocks, one of them with two lines, gives 4.
    QCOMPARE(doc->lineCount(), 4);
    QTest::keyClick(w.editor(), Qt::Key_Backspace);
    QCOMPARE(doc->lineCount(), 3);
}

void TestComforts::brackets_data()
{
    // Under each text: "^" marks a highlighted pair, "!" a mismatched or lone bracket.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("marks");
    // Caret 1 is just before "(" at index 1, which pairs with ")" at 8; caret 9, just after that
    // ")", finds the same pair.
    QTest::newRow("outer, before it") << "f(a[(1)])" << 1 << " ^      ^";
    QTest::newRow("outer, after its partner") << "f(a[(1)])" << 9 << " ^      ^";
    QTest::newRow("inner") << "f(a[(1)])" << 4 << "    ^ ^  ";
    // Caret 2 sits between ")" at 1 and "(" at 2; the bracket after the caret wins, giving the
    // pair 2 and 3.
    QTest::newRow("the one after the caret first") << "()()" << 2 << "  ^^";
    QTest::newRow("braces across lines") << "{\n  {}\n}" << 0 << "^      ^";
    QTest::newRow("string") << "s(\"(\")" << 1 << " ^   ^";
    // The backslash keeps the string open past its quote: "(" at 1 pairs with ")" at 8, skipping
    // ")(" inside the string.
    QTest::newRow("escaped quote") << "p(\"\\\")(\")" << 1 << " ^      ^";
    QTest::newRow("character constant") << "c(')')" << 1 << " ^   ^";
    QTest::newRow("escaped character") << "c('\\'', '(')" << 1 << " ^         ^";
    // The ")" after "//" is skipped; the partner is the ")" at 8 on the next line.
    QTest::newRow("line comment") << "f( // )\n)" << 1 << " ^      ^";
    QTest::newRow("block comment over lines") << "(/* )\n ) */)" << 0 << "^          ^";
    // With the caret inside a comment or string no marks are shown, even beside a bracket.
    QTest::newRow("inside a comment") << "/* ( */ ()" << 3 << "          ";
    QTest::newRow("inside a string") << "x = \"(\";" << 5 << "        ";
    // Caret 11 is after "}" at 10; searching backwards skips the "}" in the comment and reaches
    // "{" at 0.
    QTest::newRow("backward over a comment") << "{ /* } */\n}" << 11 << "^         ^";
    QTest::newRow("mismatched") << "(a]" << 0 << "! !";
    // Caret 4 is before "}" at 4, which meets "(" at 2 first, so both are marked mismatched and
    // "{" is left unmarked.
    QTest::newRow("mismatched, nested") << "{ ( }" << 4 << "  ! !";
    QTest::newRow("lone opener") << "(a" << 0 << "! ";
    QTest::newRow("lone closer") << "a)" << 2 << " !";
    QTest::newRow("no bracket") << "int a;" << 2 << "      ";
}

void TestComforts::brackets()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, marks);
    Window w;
    w.editor()->setPlainText(text);
    // Reached as a found match is left: a selection ending at the caret, then dropped.
    QTextCursor c = w.editor()->textCursor();
    // KeepAnchor makes a selection from 0 to the caret; while it exists no marks may be shown,
    // except at caret 0 where the selection is empty.
    c.setPosition(caret, QTextCursor::KeepAnchor);
    w.editor()->setTextCursor(c);
    QVERIFY(caret == 0 || w.editor()->extraSelections().isEmpty());
    // Dropping the selection is what brings the marks up at the caret.
    c.clearSelection();
    w.editor()->setTextCursor(c);
    // Same length as the text, so each mark lands at its character's index.
    QString seen(text.size(), u' ');
    for (const QTextEdit::ExtraSelection &s : w.editor()->extraSelections()) {
        const QColor colour = s.format.background().color();
        QVERIFY(colour == BracketMarks::kPair || colour == BracketMarks::kMismatch);
        // Each mark covers exactly one character.
        QCOMPARE(s.cursor.selectionEnd() - s.cursor.selectionStart(), 1);
        seen[s.cursor.selectionStart()] = colour == BracketMarks::kPair ? u'^' : u'!';
    }
    // Trimming lets rows with no marks compare as empty strings.
    QCOMPARE(seen.trimmed(), marks.trimmed());
}

void TestComforts::find_data()
{
    // Enter presses ("n" next, "p" previous) and where each leaves the selection; "w" after a
    // position: the search went round the end for it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QStringList>("found");
    // Newlines count one position, so matches sit at 0, 4 and 8, and the fourth press wraps round
    // to 0.
    QTest::newRow("any case") << "Abc abc\nABC" << "abc" << false << false << "nnnn"
                              << QStringList{"0", "4", "8", "0w"};
    // Only "abc" at 4 matches the case; the second press wraps round and finds it again.
    QTest::newRow("match case") << "Abc abc\nABC" << "abc" << true << false << "nn"
                                << QStringList{"4", "4w"};
    // Starting at 0, Shift+Enter wraps to the last match at 6, then steps back to 3; Enter then
    // goes forward to 6.
    QTest::newRow("previous") << "ab ab ab" << "ab" << false << false << "ppn"
                              << QStringList{"6w", "3", "6"};
    // Whole word skips "a_b", where underscore counts as part of a word, and "ab", finding 7 and
    // 11.
    QTest::newRow("whole word") << "a_b ab a x+a" << "a" << false << true << "nn"
                                << QStringList{"7", "11"};
    // A symbol search is a whole word when its neighbours are letters or digits: "+=" at 1 and 7.
    QTest::newRow("whole word, symbol at an end") << "x+=1; y+=2" << "+=" << false << true << "nn"
                                                  << QStringList{"1", "7"};
    // Each Chinese character is one position: "printf(\"" is eight characters, so the first match
    // is at 8 and the second at 17.
    QTest::newRow("Chinese") << "printf(\"你好\");\n// 你好，世界" << "你好" << false << false
                             << "nnn" << QStringList{"8", "17", "8w"};
    // "-" means nothing is selected and the status reports the text as not found.
    QTest::newRow("not found") << "abc" << "zz" << false << false << "n" << QStringList{"-"};
}

void TestComforts::find()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(QString, presses);
    QFETCH(QStringList, found);
    Window w;
    w.setEditor(text);
    // Ctrl+F on the window opens the box in find mode, with Replace All hidden.
    QTest::keyClick(w.w.get(), Qt::Key_F, Qt::ControlModifier);
    FindBox *box = w.findBox();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), "查找");
    QVERIFY(!part<QPushButton>(box, "replaceAll")->isVisible());
    auto *field = part<QLineEdit>(box, "findWhat");
    // Focus moves into the field after the box is shown, so the check retries until it does.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    field->setText(what);
    part<QCheckBox>(box, "matchCase")->setChecked(matchCase);
    part<QCheckBox>(box, "wholeWord")->setChecked(wholeWord);
    auto *status = part<QLabel>(box, "findStatus");
    for (int i = 0; i < presses.size(); ++i) {
        // Shift+Return searches backwards, plain Return forwards.
        QTest::keyClick(field, Qt::Key_Return,
                        presses[i] == u'p' ? Qt::ShiftModifier : Qt::NoModifier);
        const QTextCursor sel = w.editor()->textCursor();
        if (found[i] == "-") {
            QVERIFY(!sel.hasSelection());
            QCOMPARE(status->text(), QStringLiteral("找不到“%1”").arg(what));
            continue;
        }
        QCOMPARE(QString::number(sel.selectionStart()), QString(found[i]).remove(u'w'));
        // The selection covers the match's length at that spot, whatever its case.
        QCOMPARE(sel.selectedText(), text.mid(sel.selectionStart(), what.size()));
        const bool wrapped = found[i].endsWith(u'w');
        const QString note = presses[i] == u'p' ? "已到文件开头，从文件末尾继续查找"
                                               : "已到文件末尾，从文件开头继续查找";
        // A wrap note, chosen by the press's direction, appears only when the search went round an
        // end; otherwise the status is empty.
        QCOMPARE(status->text(), wrapped ? note : QString());
    }
}

void TestComforts::findBoxKeys()
{
    Window w;
    // "needle" is on block 3000, far below the first screen.
    w.setEditor(numbered(3000) + "\nneedle");
    QTest::keyClick(w.w.get(), Qt::Key_F, Qt::ControlModifier);
    FindBox *box = w.findBox();
    auto *field = part<QLineEdit>(box, "findWhat");
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, "needle");
    QTest::keyClick(field, Qt::Key_Return);
    // The match far down is scrolled into view.
    const QRect caret = w.editor()->cursorRect();
    QVERIFY(w.editor()->viewport()->rect().contains(caret));
    // The caret lying inside the viewport with the scroll bar moved proves the view scrolled to
    // the match.
    QVERIFY(w.editor()->verticalScrollBar()->value() > 0);

    // Escape hides the box and returns focus to the editor, leaving the match selected.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.editor()));
    QCOMPARE(w.editor()->textCursor().selectedText(), "needle");

    // A one-line selection is offered as the text to find next time.
    QTest::keyClick(w.w.get(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), "替换");
    QVERIFY(part<QPushButton>(box, "replaceAll")->isVisible());
    QCOMPARE(field->text(), "needle");
}

void TestComforts::replace()
{
    Window w;
    const QString text = "int ab = 1; // 中文ab\nAB = ab_c + ab;";
    w.setEditor("|" + text);
    // Cleared so that undoing every change must leave the document unmodified.
    w.editor()->document()->setModified(false);
    QTest::keyClick(w.w.get(), Qt::Key_H, Qt::ControlModifier);
    FindBox *box = w.findBox();
    part<QLineEdit>(box, "findWhat")->setText("ab");
    part<QLineEdit>(box, "replaceWith")->setText("变量");
    part<QCheckBox>(box, "matchCase")->setChecked(true);
    part<QCheckBox>(box, "wholeWord")->setChecked(true);

    // Replace: the first press finds, the next replaces that match and finds the next one.
    auto *replaceOne = part<QPushButton>(box, "replace");
    // With no match selected, the first click only finds "ab" at 4.
    replaceOne->click();
    QCOMPARE(w.editor()->toPlainText(), text);
    QCOMPARE(w.editor()->textCursor().selectionStart(), 4);
    replaceOne->click();
    QCOMPARE(w.editor()->toPlainText(), "int 变量 = 1; // 中文ab\nAB = ab_c + ab;");
    // Whole word does not treat "中文" as part of a word, so the next match is "ab" at 17.
    QCOMPARE(w.editor()->textCursor().selectionStart(), 17);

    // Replace All: every whole-word, same-case match, as a single undo step.
    part<QPushButton>(box, "replaceAll")->click();
    // "AB" fails the case and "ab_c" the whole-word test, leaving two replacements.
    QCOMPARE(w.editor()->toPlainText(), "int 变量 = 1; // 中文变量\nAB = ab_c + 变量;");
    QCOMPARE(part<QLabel>(box, "findStatus")->text(), "已替换 2 处");
    // The first undo reverts Replace All as a whole, the second the single replace.
    w.editor()->undo();
    QCOMPARE(w.editor()->toPlainText(), "int 变量 = 1; // 中文ab\nAB = ab_c + ab;");
    w.editor()->undo();
    QCOMPARE(w.editor()->toPlainText(), text);
    QVERIFY(!w.editor()->document()->isModified());

    // A Replace All with no match changes nothing and reports it as not found.
    part<QLineEdit>(box, "findWhat")->setText("zz");
    part<QPushButton>(box, "replaceAll")->click();
    QCOMPARE(part<QLabel>(box, "findStatus")->text(), "找不到“zz”");
    QCOMPARE(w.editor()->toPlainText(), text);
}

void TestComforts::redoKeys()
{
    Window w;
    w.setEditor("|");
    QTest::keyClicks(w.editor(), "ab");
    // Typing "ab" undoes as one step; both Ctrl+Y and Ctrl+Shift+Z redo it.
    QTest::keyClick(w.editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.editor()->toPlainText(), "");
    QTest::keyClick(w.editor(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.editor()->toPlainText(), "ab");
    QTest::keyClick(w.editor(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w.editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.editor()->toPlainText(), "ab");
}

void TestComforts::lineNumbers()
{
    Window w;
    LineNumbers *gutter = w.gutter();
    w.setEditor("|a");
    // Width with one line, needing one digit; ten lines need two and must widen the gutter.
    const int oneDigit = gutter->width();
    // The text starts right of the gutter, inside the editor's own rectangle.
    QCOMPARE(w.editor()->viewport()->geometry().left(), gutter->geometry().right() + 1);
    w.setEditor("|" + numbered(10));
    QVERIFY(gutter->width() > oneDigit);

    // The number beside the caret's line is the caret-line label's, deep in a long file too.
    w.setEditor("|" + numbered(150000));
    const int wide = gutter->width();
    // 150000 lines need six digits; the shown width must equal what gutterWidth computes.
    QCOMPARE(wide, gutter->gutterWidth());
    for (const char *line : {"120000", "150000", "7"}) {
        w->Text2->setText(line);
        // Command3 goes to the line in Text2, selecting it; the cursor is then collapsed to the
        // line's start.
        w->Command3->click();
        QTextCursor c = w.editor()->textCursor();
        c.setPosition(c.selectionStart());
        // Clicking 2 pixels right of the caret's centre puts the caret on that line by mouse,
        // which the label must follow.
        const QPoint at = w.editor()->cursorRect(c).center() + QPoint(2, 0);
        QTest::mouseClick(w.editor()->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(w->Label2->text(), QStringLiteral("光标位置：第  %1  行").arg(line));

        // Only the caret's number is drawn in the bright colour.
        const QImage image = gutter->grab().toImage();
        auto brightRows = [&](int top, int bottom) {
            int n = 0;
            // Rows are clamped to the image, so 10000 reaches only its bottom edge.
            for (int y = qMax(0, top); y <= qMin(bottom, image.height() - 1); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += QColor(image.pixel(x, y)) == LineNumbers::kCaretNumber;
            return n;
        };
        const QRect lineRect = w.editor()->cursorRect(c);
        QVERIFY(brightRows(lineRect.top(), lineRect.bottom()) > 0);
        // Any pixel in the caret-number colour outside the caret line's rows fails the test.
        QCOMPARE(brightRows(0, lineRect.top() - 1) + brightRows(lineRect.bottom() + 1, 10000), 0);
    }
}

void TestComforts::goToLineCentres_data()
{
    QTest::addColumn<QStringList>("jumps");
    QTest::newRow("down") << QStringList{"700"};
    QTest::newRow("down, then up") << QStringList{"900", "300"};
    QTest::newRow("up by a little") << QStringList{"900", "880"};
}

void TestComforts::goToLineCentres()
{
    QFETCH(QStringList, jumps);
    Window w;
    w.setEditor("|" + numbered(1000));
    for (const QString &line : jumps) {
        w->Text2->setText(line);
        w->Command3->click();
    }
    // Jumps give 1-based lines; block numbers start at 0.
    const QTextBlock block = w.editor()->document()->findBlockByNumber(jumps.last().toInt() - 1);
    const QRectF r = w.editor()->blockRect(block);
    const int middle = w.editor()->viewport()->height() / 2;
    // The target line's centre must lie within one line height of the viewport's middle, whether
    // the jump went down, up, or only a little.
    QVERIFY2(qAbs(r.center().y() - middle) <= r.height(),
             qPrintable(QStringLiteral("line at %1, middle %2").arg(r.center().y()).arg(middle)));
    // Going to a line that is not the last selects its text and the paragraph separator ending it.
    QCOMPARE(w.editor()->textCursor().selectedText(), "line " + jumps.last() + QChar::ParagraphSeparator);
}

// Creates the application object the widgets need and runs every private slot in turn.
QTEST_MAIN(TestComforts)
#include "test_comforts.moc"
