// A flood of output reaching the message pane: the longest stall of the event loop while a run
// block of 100,000 lines is added, beside adding the same block in one piece; and the same for
// a compiler message of one 2 MB line.
#include "app/frmmain.h"
#include "app/messagepane.h"
#include "find.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/richtextbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Figures
{
    double longestStallMs = 0;
    double totalMs = 0;
    int changes = 0;
};

// Runs the event loop from `add` until the pane holds `blocks` blocks, timing the gaps between
// beats of a timer that fires on every pass: the longest gap is the longest stall a user feels.
Figures measure(RichTextBox *tx1, const std::function<void()> &add, int blocks)
{
    Figures f;
    const auto counted = QObject::connect(tx1, &RichTextBox::Change, [&f] { ++f.changes; });
    QEventLoop loop;
    QElapsedTimer clock, sinceBeat;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        f.longestStallMs = std::max(f.longestStallMs, sinceBeat.nsecsElapsed() / 1e6);
        sinceBeat.start();
        if (tx1->document()->blockCount() >= blocks)
            loop.quit();
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        sinceBeat.start();
        beat.start();
        add();
    });
    loop.exec();
    f.totalMs = clock.nsecsElapsed() / 1e6;
    QObject::disconnect(counted);
    return f;
}

void report(const char *what, const Figures &one, const Figures &pieces)
{
    std::printf("%-34s %16s %10s %8s\n", what, "longest stall ms", "total ms", "changes");
    std::printf("%-34s %16.1f %10.1f %8d\n", "  in one piece (baseline)", one.longestStallMs,
                one.totalMs, one.changes);
    std::printf("%-34s %16.1f %10.1f %8d\n", "  through the pane, in pieces", pieces.longestStallMs,
                pieces.totalMs, pieces.changes);
    std::printf("  longest stall %.1f ms (target at most 100)  %s\n\n", pieces.longestStallMs,
                pieces.longestStallMs <= 100 ? "PASS" : "MISS");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownWindow shown(app);
    frmmain &window = shown.window;
    MessagePane *pane = need<MessagePane>(&window);
    RichTextBox *tx1 = need<RichTextBox>(&window, "tx1");

    QString lines;
    for (int i = 0; i < 100000; ++i)
        lines += QStringLiteral("\r\n第 %1 行 output").arg(i);
    const QString longLine = QStringLiteral("\r\ntemp.c:1: 错误 Error: ") + QString(2000000, u'x');

    auto oneBlock = [&](const QString &block) {
        return [&, block] {
            QTextCursor end(tx1->document());
            end.movePosition(QTextCursor::End);
            end.insertText(MessagePane::cutLongLines(block));
        };
    };
    auto clearAndMeasure = [&](const std::function<void()> &add, const QString &block) {
        pane->Menu_cls_Click();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const int blocks = tx1->document()->blockCount()
            + int(MessagePane::cutLongLines(block).count(u'\n'));
        return measure(tx1, add, blocks);
    };

    std::printf("== Message pane under a flood: event loop stalls while a block is added ==\n");
    std::printf("Platform: offscreen; pane %dx%d px; piece %lld characters\n\n", tx1->width(),
                tx1->height(), static_cast<long long>(MessagePane::kPiece));
    const Figures runOne = clearAndMeasure(oneBlock(lines), lines);
    const Figures runPieces = clearAndMeasure([&] { pane->appendToPane(lines); }, lines);
    report("run output of 100,000 lines", runOne, runPieces);
    const Figures msgOne = clearAndMeasure(oneBlock(longLine), longLine);
    const Figures msgPieces = clearAndMeasure([&] { pane->appendToPane(longLine); }, longLine);
    report("compiler message of one 2 MB line", msgOne, msgPieces);
    return 0;
}
