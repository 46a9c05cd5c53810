// Message-pane appends: the cost of one block on a fresh pane versus one holding 10,000 blocks.
#include "app/frmmain.h"
#include "app/messagepane.h"
#include "find.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/richtextbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

namespace {

// Counts the pane's repaints, to show that painting is part of what was timed.
class PaintCounter : public QObject
{
public:
    using QObject::QObject;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

const int kAppends = 1000;
const int kFilledBlocks = 10000;

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownWindow shown(app);
    frmmain &window = shown.window;

    MessagePane *pane = need<MessagePane>(&window);
    RichTextBox *tx1 = need<RichTextBox>(&window, "tx1");
    QTextDocument *doc = tx1->document();
    PaintCounter counter;
    tx1->viewport()->installEventFilter(&counter);
    // A typical compiler line: 40 characters, Chinese and ASCII.
    const QString block = QStringLiteral("\r\nmain.c:12: 警告：隐式声明函数‘printf’[-Wimplicit]");

    // Each append is followed by an event pass, so layout and repaint are in the figure.
    auto timeAppends = [&](int *blocksBefore, int *paints) {
        *blocksBefore = doc->blockCount();
        counter.paints = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kAppends; ++i) {
            pane->appendToPane(block);
            QCoreApplication::processEvents();
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        *paints = counter.paints;
        return ms;
    };

    int freshBlocks = 0, freshPaints = 0, fullBlocks = 0, fullPaints = 0;
    const double freshMs = timeAppends(&freshBlocks, &freshPaints);
    while (doc->blockCount() < kFilledBlocks)
        pane->appendToPane(block);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const double fullMs = timeAppends(&fullBlocks, &fullPaints);

    const double ratio = fullMs / freshMs;
    std::printf("== Message pane: %d appends of a 40-character line, events processed after each ==\n",
                kAppends);
    std::printf("Platform: offscreen; pane %dx%d px\n", tx1->width(), tx1->height());
    std::printf("%-22s %12s %12s %12s %8s\n", "pane", "blocks before", "total ms", "us/append",
                "paints");
    std::printf("%-22s %12d %12.1f %12.1f %8d\n", "fresh (baseline)", freshBlocks, freshMs,
                freshMs * 1000 / kAppends, freshPaints);
    std::printf("%-22s %12d %12.1f %12.1f %8d\n", "holding 10,000 blocks", fullBlocks, fullMs,
                fullMs * 1000 / kAppends, fullPaints);
    std::printf("full / fresh  append cost %.2f  (target at most 2.00)  %s\n", ratio,
                ratio <= 2.0 ? "PASS" : "MISS");
    return 0;
}
