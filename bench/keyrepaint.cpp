// Key-to-repaint: a key typed into the editor until its view has painted, with the line-number
// gutter and bracket marks on, beside the same editor with both off, in the same run.
#include "document/document.h"
#include "editing/brackets.h"
#include "editing/linenumbers.h"
#include "find.h"
#include "platform/textfile.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/richtextbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kKeys = 400; // even: the text ends as it began

// 15,000 small functions: 150,000 lines, about 5 MB.
QString source()
{
    QStringList lines;
    for (int f = 0; f < 15000; ++f) {
        lines << QStringLiteral("/* step %1: adds the values up, each scaled by this step's own factor, "
                              "as the exercise sheet asks (see notes) */").arg(f)
              << QStringLiteral("int step%1(const int values[], int count)").arg(f)
              << QStringLiteral("{")
              << QStringLiteral("    int total = 0;")
              << QStringLiteral("    for (int i = 0; i < count; ++i) {")
              << QStringLiteral("        total += values[i] * %1; // \"累加\"").arg(f % 97)
              << QStringLiteral("    }")
              << QStringLiteral("    printf(\"(%d)\\n\", total);")
              << QStringLiteral("    return total;")
              << QStringLiteral("}");
    }
    return lines.join(QStringLiteral("\r\n"));
}

struct Editor
{
    RichTextBox box;
    int paints = 0;

    explicit Editor(bool comforts)
    {
        QFont font(QStringLiteral("Arial Black"));
        font.setPointSizeF(12);
        box.setFont(font);
        QPalette palette = box.palette();
        palette.setColor(QPalette::Base, QColor(0, 0, 128));
        palette.setColor(QPalette::Text, QColor(255, 255, 0));
        box.setPalette(palette);
        box.setLineWrapMode(QPlainTextEdit::NoWrap);
        if (comforts) {
            new LineNumbers(&box);
            new BracketMarks(&box, &box);
        }
        box.resize(1000, 560);
        box.show();
        box.viewport()->installEventFilter(&counter);
        counter.paints = &paints;
    }

    struct Counter : QObject
    {
        int *paints = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter;

    // The caret before the ")" that closes printf's arguments in the given function.
    void placeCaret(int function)
    {
        const QTextBlock block = box.document()->findBlockByNumber(function * 10 + 7);
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + int(block.text().lastIndexOf(u')')));
        box.setTextCursor(cursor);
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Microseconds from the key's press until the view has painted what it changed.
    double key(int code, const QString &text)
    {
        const int before = paints;
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&box, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&box, &release);
        while (paints == before)
            QCoreApplication::processEvents();
        return clock.nsecsElapsed() / 1e3;
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The source cut or repeated to about the given size in bytes, whole functions only.
QString sourceOfSize(const QString &one, qsizetype bytes)
{
    const qsizetype perFunction = one.size() / 15000;
    const qsizetype functions = std::max<qsizetype>(1, bytes / perFunction);
    QString text;
    for (qsizetype left = functions; left > 0; left -= 15000) {
        const qsizetype take = std::min<qsizetype>(left, 15000);
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += take == 15000 ? one : one.left(one.indexOf(QStringLiteral("/* step %1:").arg(take)) - 2);
    }
    return text;
}

// Each key kind timed on its own in the real window, whose editor carries every comfort and
// every listener a user's editor has, at three sizes: typing, BackSpace and Delete must cost
// the same at every size.
bool windowKeys(QApplication &app)
{
    ShownWindow shown(app);
    auto *editor = need<RichTextBox>(&shown.window, "rt1");
    int paints = 0;
    Editor::Counter counter;
    counter.paints = &paints;
    editor->viewport()->installEventFilter(&counter);
    auto key = [&](int code, const QString &text) {
        const int before = paints;
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(editor, &release);
        while (paints == before)
            QCoreApplication::processEvents();
        return clock.nsecsElapsed() / 1e3;
    };
    const QString whole = source();
    std::printf("\n== Key-to-repaint in the main window: median of %d of each key beside a "
                "bracket ==\n", kKeys / 2);
    std::printf("%-26s %10s %12s %10s %10s\n", "source", "x us", "BackSpace us", "Delete us",
                "worst/x");
    double worst = 0;
    QTemporaryDir dir;
    for (const qsizetype size : {qsizetype(30000), qsizetype(5000000), qsizetype(20000000)}) {
        const QString text = sourceOfSize(whole, size);
        const QString path = dir.filePath(QStringLiteral("keys%1.c").arg(size));
        TextFile::writeBytes(path, text.toUtf8());
        Document *document = need<Document>(&shown.window);
        document->openAtStart(path);
        while (document->fileName() != path) // a long text goes in piece by piece
            QCoreApplication::processEvents();
        const int functions = editor->blockCount() / 10;
        for (const auto &[where, function] : {std::pair{"top", 0}, std::pair{"end", functions - 1}}) {
            // The function's comment, its widest line, wider than the editor: after "(see notes)".
            const QTextBlock block = editor->document()->findBlockByNumber(function * 10);
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + int(block.text().lastIndexOf(u')')) + 1);
            editor->setTextCursor(cursor);
            editor->centerCursor();
            Editor::settle();
            std::vector<double> typed, back, del;
            for (int i = 0; i < kKeys / 2; ++i) {
                typed.push_back(key(Qt::Key_X, QStringLiteral("x")));
                back.push_back(key(Qt::Key_Backspace, QStringLiteral("\b")));
                typed.push_back(key(Qt::Key_X, QStringLiteral("x")));
                editor->moveCursor(QTextCursor::Left);
                del.push_back(key(Qt::Key_Delete, QString(QChar(0x7f))));
            }
            const double ratio = std::max(median(back), median(del)) / median(typed);
            worst = std::max(worst, ratio);
            std::printf("%-26s %10.1f %12.1f %10.1f %10.2f\n",
                        qPrintable(QStringLiteral("%1 MB, caret at the %2").arg(text.size() / 1e6, 0, 'f', 1).arg(QLatin1String(where))),
                        median(typed), median(back), median(del), ratio);
        }
        editor->document()->setModified(false);
    }
    std::printf("BackSpace and Delete / typing, worst (target at most 1.20)  %s\n",
                worst <= 1.2 ? "PASS" : "MISS");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::insertFontSubstitutions();
    const QString text = source();
    Editor plain(false);
    Editor comfort(true);
    for (Editor *e : {&plain, &comfort})
        e->box.setText(text);

    std::printf("== Key-to-repaint: median of %d keys (x, then Backspace) beside a bracket, "
                "source of %.1f MB, %d lines ==\n",
                kKeys, text.toUtf8().size() / 1e6, plain.box.blockCount());
    std::printf("%-34s %12s %12s %8s\n", "case", "plain us", "comforts us", "ratio");
    bool allMet = true;
    for (const auto &[name, function] : {std::pair{"caret at the top", 0},
                                          std::pair{"scrolled to the end", 14999}}) {
        plain.placeCaret(function);
        comfort.placeCaret(function);
        std::vector<double> a, b;
        // Interleaved, so that whatever else the machine does weighs on both alike.
        for (int i = 0; i < kKeys; ++i) {
            const bool type = i % 2 == 0;
            const int code = type ? int(Qt::Key_X) : int(Qt::Key_Backspace);
            const QString key = type ? QStringLiteral("x") : QStringLiteral("\b");
            a.push_back(plain.key(code, key));
            b.push_back(comfort.key(code, key));
        }
        const double ratio = median(b) / median(a);
        allMet = allMet && ratio <= 1.2;
        std::printf("%-34s %12.1f %12.1f %8.2f\n", name, median(a), median(b), ratio);
    }
    if (plain.box.Text() != text || comfort.box.Text() != text) {
        std::printf("the keys left the text changed\n");
        return 1;
    }
    std::printf("comforts / plain (target at most 1.20)  %s\n", allMet ? "PASS" : "MISS");
    return windowKeys(app) ? 0 : 1;
}
