// Pasting one long line into the editor: the time the window is held, against putting the same
// text in as opening a file does (setPlainText), and the time to refuse a line over the limit.
#include "app/frmmain.h"
#include "document/document.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/richtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

namespace {

// Milliseconds the window is held: the call, then the layout and paint it leaves behind.
template <typename F>
double held(RichTextBox *box, F &&change)
{
    QElapsedTimer clock;
    clock.start();
    change();
    box->viewport()->repaint();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppSetup::insertFontSubstitutions();
    QTemporaryDir program;
    frmmain w(program.path(), {});
    w.show();
    auto *rt1 = w.findChild<RichTextBox *>(QStringLiteral("rt1"));
    std::printf("one pasted line, window held (ms)\n");
    std::printf("%-28s %14s %14s %8s\n", "line", "setPlainText", "paste", "ratio");
    for (const qsizetype length : {qsizetype(100000), qsizetype(250000), Document::kLongestLine}) {
        for (const QChar c : {QChar(u'x'), QChar(u'中')}) {
            const QString line(length, c);
            rt1->setText(QString());
            const double open = held(rt1, [&] { rt1->setPlainText(line); });
            rt1->setText(QString());
            QGuiApplication::clipboard()->setText(line);
            const double paste = held(rt1, [&] { rt1->paste(); });
            std::printf("%-28s %14.1f %14.1f %8.2f\n",
                        qPrintable(QStringLiteral("%1 × %2").arg(length).arg(c == u'x' ? "x" : "CJK")),
                        open, paste, paste / open);
        }
    }
    rt1->setText(QString());
    QGuiApplication::clipboard()->setText(QString(2000000, u'x'));
    const double refused = held(rt1, [&] { rt1->paste(); });
    std::printf("2,000,000 × x, refused: %.1f ms (text left %d characters)\n\n", refused,
                rt1->TextLength());
    return 0;
}
