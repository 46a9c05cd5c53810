// Opening and saving a 5 MB C source: Wrenpad's editor against a bare QPlainTextEdit given the
// same text, and Wrenpad's Save against QSaveFile writing the same bytes. Each case runs in a
// fresh child process, so memory figures are the document's own.
#include "app/frmmain.h"
#include "document/document.h"
#include "platform/appsetup.h"
#include "platform/richtextbox.h"
#include "platform/textfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

const int kLines = 150000;

// About 35 bytes a line: code, blank lines and Chinese comments, GBK with CR LF.
QByteArray makeSource()
{
    const QStringList shapes{
        QStringLiteral("int f#(int x, int y) /* 计算第#项的值 */"),
        QStringLiteral("{   /* 函数体开始，变量都在这里声明 */"),
        QStringLiteral("    int z = x * # + y * 7 - 12345 + (x & 0xff);"),
        QStringLiteral("    printf(\"第%d行的结果：%d\\n\", #, z);"),
        QStringLiteral("    return z - # + (x > y ? x : y) * 3;"),
        QStringLiteral("}   /* 函数结束 */"),
        QStringLiteral("    "),
    };
    QString text;
    for (int i = 0; i < kLines; ++i)
        text += QString(shapes.at(i % shapes.size())).replace(u'#', QString::number(i))
                + QStringLiteral("\r\n");
    return TextFile::encode(text);
}

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toLong();
    return 0;
}

// Counts paints of a viewport, so a timing can run until the text is on screen.
class PaintWatch : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Runs the action and waits for the next paint of the viewport; milliseconds.
double untilShown(QWidget *viewport, const std::function<void()> &action)
{
    PaintWatch watch;
    viewport->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    action();
    while (watch.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    viewport->removeEventFilter(&watch);
    return ms;
}

// One open in this process; prints "open_ms rss_growth_kb [save_ms direct_ms]".
int probe(const QString &which, const QString &path)
{
    if (which == QLatin1String("bare")) {
        QByteArray bytes;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
        const QString text = TextFile::decode(bytes);
        bytes.clear();
        QPlainTextEdit edit;
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(1280, 600);
        edit.show();
        settle();
        const long before = rssKb();
        const double ms = untilShown(edit.viewport(), [&] { edit.setPlainText(text); });
        settle();
        std::printf("%.1f %ld\n", ms, rssKb() - before);
        return 0;
    }

    QTemporaryDir folder;
    frmmain window(folder.path(), {});
    window.resize(1280, 800);
    window.show();
    settle();
    const long before = rssKb();
    // A dropped file takes the same road as Open once the dialog has closed.
    const double ms = untilShown(window.rt1->viewport(), [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        window.document->rt1_OLEDragDrop(&data);
    });
    settle();
    const long growth = rssKb() - before;

    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QString copy = folder.filePath(QStringLiteral("direct.c"));
    QList<double> saves, directs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.document->mnuFileSave_Click();
        saves << clock.nsecsElapsed() / 1e6;
        clock.start();
        QSaveFile direct(copy);
        direct.open(QIODevice::WriteOnly);
        direct.write(bytes);
        direct.commit();
        directs << clock.nsecsElapsed() / 1e6;
    }
    std::sort(saves.begin(), saves.end());
    std::sort(directs.begin(), directs.end());
    std::printf("%.1f %ld %.1f %.1f\n", ms, growth, saves.at(2), directs.at(2));
    return 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::insertFontSubstitutions();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--probe"))
        return probe(args.at(2), args.at(3));

    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.c"));
    const QByteArray source = makeSource();
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(source);
    out.close();

    QList<double> open[2], memory[2], save, direct;
    const QStringList cases{QStringLiteral("bare"), QStringLiteral("wrenpad")};
    for (int run = 0; run < runs; ++run) {
        for (int c = 0; c < 2; ++c) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--probe"), cases.at(c), path});
            child.waitForFinished(-1); // a benchmark, not the GUI thread of the program
            const QList<QByteArray> f = child.readAllStandardOutput().simplified().split(' ');
            if (f.size() < 2) {
                std::fprintf(stderr, "probe %s failed\n", qPrintable(cases.at(c)));
                return 1;
            }
            open[c] << f.at(0).toDouble();
            memory[c] << f.at(1).toDouble();
            if (c == 1 && f.size() == 4) {
                save << f.at(2).toDouble();
                direct << f.at(3).toDouble();
            }
        }
    }

    const double openRatio = median(open[1]) / median(open[0]);
    const double memoryRatio = median(memory[1]) / median(memory[0]);
    const double saveRatio = median(save) / median(direct);
    auto verdict = [](double ratio) { return ratio <= 1.5 ? "PASS" : "MISS"; };
    std::printf("== Document: a %.1f MB C source of %d lines, GBK with CR LF; median of %d runs ==\n",
                source.size() / 1048576.0, kLines, runs);
    std::printf("Platform: offscreen; each open in a fresh process, until the editor has painted\n");
    std::printf("%-44s %10s %16s\n", "", "open ms", "memory growth MB");
    std::printf("%-44s %10.1f %16.1f\n", "bare QPlainTextEdit::setPlainText (baseline)",
                median(open[0]), median(memory[0]) / 1024);
    std::printf("%-44s %10.1f %16.1f\n", "Wrenpad: read, decode, load, recolour",
                median(open[1]), median(memory[1]) / 1024);
    std::printf("%-44s %10s %16s\n", "", "save ms", "");
    std::printf("%-44s %10.1f\n", "QSaveFile writing the same bytes (baseline)", median(direct));
    std::printf("%-44s %10.1f\n", "Wrenpad Save: text, encode, atomic write", median(save));
    std::printf("open   %.2f x bare  (target at most 1.50)  %s\n", openRatio, verdict(openRatio));
    std::printf("memory %.2f x bare  (target at most 1.50)  %s\n", memoryRatio, verdict(memoryRatio));
    std::printf("save   %.2f x direct (target at most 1.50)  %s\n", saveRatio, verdict(saveRatio));
    return 0;
}
