// Recovery writes of a 5 MB document: the time the GUI thread spends on each (the write itself
// runs on the disk thread), against writing the same text with QSaveFile on the GUI thread.
#include "app/frmmain.h"
#include "document/recovery.h"
#include "find.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/richtextbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

namespace {

const int kWrites = 21;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double longest(const QList<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

// About 5 MB of C with Chinese comments, in lines of 40 characters or so.
QString makeText()
{
    QString text;
    for (int i = 0; text.size() < 5 * 1000 * 1000; ++i)
        text += QStringLiteral("    total = total * 31 + %1; /* 第%1步 */\n").arg(i);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QApplication app(argc, argv);
    ShownWindow shown(app);
    frmmain &window = shown.window;
    RichTextBox *rt1 = need<RichTextBox>(&window, "rt1");
    Recovery *recovery = need<Recovery>(&window);
    rt1->setText(makeText());
    QTextDocument *doc = rt1->document();
    QCoreApplication::processEvents();

    QList<double> gui, disk, bare;
    QTextCursor end(doc);
    for (int i = 0; i < kWrites; ++i) {
        // A keystroke between writes, so each one has new text to write.
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("x"));
        QElapsedTimer clock;
        clock.start();
        recovery->writeNow();
        gui << clock.nsecsElapsed() / 1e6;
        recovery->waitForDisk();
        disk << clock.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();

        // The baseline: the same text written whole while the GUI thread waits.
        clock.restart();
        QSaveFile file(shown.folder.filePath(QStringLiteral("bare.txt")));
        file.open(QIODevice::WriteOnly);
        file.write(doc->toRawText().toUtf8());
        file.commit();
        bare << clock.nsecsElapsed() / 1e6;
    }

    std::printf("Recovery write of a %.1f MB document, %d writes (milliseconds)\n",
                doc->toRawText().toUtf8().size() / 1e6, kWrites);
    std::printf("  GUI thread per write:           median %7.2f  max %7.2f   (target: median <= 5)\n",
                median(gui), longest(gui));
    std::printf("  until on disk (off the thread):  median %7.2f  max %7.2f\n", median(disk),
                longest(disk));
    std::printf("  baseline, QSaveFile on the GUI thread: median %7.2f  max %7.2f\n", median(bare),
                longest(bare));
    const bool met = median(gui) <= 5.0;
    std::printf("  each GUI-thread time:");
    for (double ms : gui)
        std::printf(" %.1f", ms);
    std::printf("\n");
    std::printf("  target %s\n", met ? "met" : "NOT met");
    return 0;
}
