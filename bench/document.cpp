// Opening and saving a C source of 5 MB, GB18030 and UTF-8, and of 50 MB in UTF-8. Open:
// Wrenpad's against a bare QPlainTextEdit given the same decoded text, and against the old open,
// which recoloured the whole text after the load; the encoding detection's share of the open.
// Save: Wrenpad's against QStringEncoder and QSaveFile writing the editor's text. Each open runs
// in a fresh child process, so memory figures are its own.
#include "app/frmmain.h"
#include "document/document.h"
#include "find.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/richtextbox.h"
#include "platform/textfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int kSaves = 5; // per probe; the median is reported

// About 35 bytes a line: code, blank lines and Chinese comments, with CR LF.
QByteArray makeSource(int lines, const char *encoding)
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
    for (int i = 0; i < lines; ++i)
        text += QString(shapes.at(i % shapes.size())).replace(u'#', QString::number(i))
                + QStringLiteral("\r\n");
    // Encoded apart from TextFile, so the file under test does not depend on the code timed.
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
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

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

int probeBare(const QString &path)
{
    const QString text = TextFile::decodeDetected(fileBytes(path)).text;
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(1280, 600);
    edit.show();
    settle();
    const long before = rssKb();
    const double ms = untilShown(edit.viewport(), [&] { edit.setPlainText(text); });
    settle();
    std::printf("open=%.1f rss=%ld undo=%d\n", ms, rssKb() - before,
                edit.document()->availableUndoSteps());
    return 0;
}

// Wrenpad's open, or ("old") the open as it was: the same load, then the whole text recoloured.
// Wrenpad's probe then times Save against encoding and writing the editor's text directly.
int probeWrenpad(const QString &which, const QString &source)
{
    QTemporaryDir folder;
    // A copy of its own, as Save writes over the file it opened.
    const QString path = folder.filePath(QStringLiteral("big.c"));
    QFile::copy(source, path);
    frmmain window(folder.path(), {});
    window.resize(1280, 800);
    window.show();
    settle();
    RichTextBox *rt1 = need<RichTextBox>(&window, "rt1");
    Document *document = need<Document>(&window);
    const bool old = which == QLatin1String("old");

    const long before = rssKb();
    // A dropped file takes the same road as Open once the dialog has closed.
    const double ms = untilShown(rt1->viewport(), [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        document->rt1_OLEDragDrop(&data);
        // A long text goes in piece by piece; the open ends once the document is named.
        while (document->fileName() != path)
            QCoreApplication::processEvents();
        if (old) {
            rt1->setSelStart(0);
            rt1->setSelLength(rt1->TextLength());
            rt1->setSelColor(frmmain::kYellow);
            rt1->setSelStart(rt1->TextLength());
        }
    });
    settle();
    const long growth = rssKb() - before;
    const int undo = rt1->document()->availableUndoSteps();
    if (document->fileName() != path || rt1->document()->blockCount() < 2) {
        std::fprintf(stderr, "the drop did not open %s\n", qPrintable(path));
        return 1;
    }
    std::printf("open=%.1f rss=%ld undo=%d", ms, growth, undo);
    if (old) {
        std::printf("\n");
        return 0;
    }

    const QString direct = folder.filePath(QStringLiteral("direct.c"));
    QList<double> saves, baselines;
    for (int i = 0; i < kSaves; ++i) {
        // Alternate which goes first, so neither always meets a warmer cache.
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer clock;
            clock.start();
            if ((turn == 0) == (i % 2 == 0)) {
                // Its block separators (U+2029) take 4 bytes each where Save writes CR LF's 2.
                const QString raw = rt1->document()->toRawText();
                QStringEncoder encoder("GB18030");
                const QByteArray bytes = encoder.encode(raw);
                QSaveFile out(direct);
                out.open(QIODevice::WriteOnly);
                out.write(bytes);
                out.commit();
                baselines << clock.nsecsElapsed() / 1e6;
            } else {
                if (!document->mnuFileSave_Click()) {
                    std::fprintf(stderr, "\nSave failed\n");
                    return 1;
                }
                saves << clock.nsecsElapsed() / 1e6;
            }
        }
    }
    // A save that wrote something else would make its time meaningless.
    if (fileBytes(path) != fileBytes(source)) {
        std::fprintf(stderr, "\nSave did not write back the bytes that were opened\n");
        return 1;
    }
    // Detection alone, on the bytes the open read.
    const QByteArray bytes = fileBytes(source);
    QList<double> detections;
    for (int i = 0; i < kSaves; ++i) {
        QElapsedTimer clock;
        clock.start();
        const TextFile::Format format = TextFile::detect(bytes);
        detections << clock.nsecsElapsed() / 1e6;
        if (format.encoding == TextFile::Encoding::Utf16LE) // keeps the call from being dropped
            std::printf(" ");
    }
    std::printf(" save=%.1f baseline=%.1f detect=%.2f\n", median(saves), median(baselines),
                median(detections));
    return 0;
}

// The figures of one probe run in a child process, by name; empty when it failed.
QMap<QString, double> runProbe(const QString &which, const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), which, path});
    // Bounded, so a hung probe ends the benchmark instead of holding it forever.
    if (!child.waitForFinished(10 * 60 * 1000)) {
        child.kill();
        child.waitForFinished();
    }
    QMap<QString, double> figures;
    for (const QByteArray &pair : child.readAllStandardOutput().simplified().split(' ')) {
        const int eq = pair.indexOf('=');
        if (eq > 0)
            figures.insert(QString::fromLatin1(pair.left(eq)), pair.mid(eq + 1).toDouble());
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0
        || !figures.contains(QStringLiteral("open"))) {
        std::fprintf(stderr, "probe %s failed: %s\n", qPrintable(which),
                     child.readAllStandardError().right(600).constData());
        return {};
    }
    return figures;
}

struct Size
{
    int lines;
    int runs;
    const char *encoding;
};

// Prints the figures for one size; false when a probe failed.
bool benchSize(const QString &dirPath, const Size &size)
{
    const QString path = dirPath + QStringLiteral("/source-%1.c").arg(size.lines);
    const QByteArray source = makeSource(size.lines, size.encoding);
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(source);
    }

    const QStringList cases{QStringLiteral("bare"), QStringLiteral("wrenpad"),
                            QStringLiteral("old")};
    QMap<QString, QMap<QString, QList<double>>> runs; // case, figure, one value a run
    for (int run = 0; run < size.runs; ++run) {
        for (const QString &which : cases) {
            const QMap<QString, double> figures = runProbe(which, path);
            if (figures.isEmpty())
                return false;
            for (auto it = figures.cbegin(); it != figures.cend(); ++it)
                runs[which][it.key()] << it.value();
        }
    }
    QFile::remove(path);
    auto fig = [&](const char *which, const char *name) {
        return median(runs[QLatin1String(which)][QLatin1String(name)]);
    };

    std::printf("-- %s, %.1f MB, %s lines; median of %d run%s --\n", size.encoding,
                source.size() / 1048576.0,
                qPrintable(QLocale(QLocale::English).toString(size.lines)), size.runs,
                size.runs == 1 ? "" : "s");
    std::printf("%-46s %10s %10s %12s\n", "", "open ms", "memory MB", "undo steps");
    const struct { const char *which, *label; } rows[] = {
        {"bare", "bare QPlainTextEdit::setPlainText (baseline)"},
        {"wrenpad", "Wrenpad open: read, decode, load"},
        {"old", "old open: the same, then recolour all text"},
    };
    for (const auto &row : rows)
        std::printf("%-46s %10.1f %10.1f %12.0f\n", row.label, fig(row.which, "open"),
                    fig(row.which, "rss") / 1024, fig(row.which, "undo"));
    std::printf("%-46s %10s\n", "", "save ms");
    std::printf("%-46s %10.1f\n", "QStringEncoder + QSaveFile of its text (base)",
                fig("wrenpad", "baseline"));
    std::printf("%-46s %10.1f\n", "Wrenpad Save: text, encode, atomic write",
                fig("wrenpad", "save"));
    std::printf("%-46s %10.2f\n", "encoding detection alone (ms)", fig("wrenpad", "detect"));

    auto verdict = [](double ratio, double target) {
        std::printf("(target at most %.2f)  %s\n", target, ratio <= target ? "PASS" : "MISS");
    };
    const double openRatio = fig("wrenpad", "open") / fig("bare", "open");
    const double oldRatio = fig("wrenpad", "open") / fig("old", "open");
    const double memoryRatio = fig("wrenpad", "rss") / fig("bare", "rss");
    const double saveRatio = fig("wrenpad", "save") / fig("wrenpad", "baseline");
    std::printf("open   %5.3f x bare      ", openRatio);
    verdict(openRatio, 1.5);
    std::printf("open   %5.3f x old open  ", oldRatio);
    verdict(oldRatio, 0.85);
    std::printf("memory %5.3f x bare      ", memoryRatio);
    verdict(memoryRatio, 1.5);
    std::printf("save   %5.3f x baseline  ", saveRatio);
    verdict(saveRatio, 1.3);
    const double detectShare = fig("wrenpad", "detect") / fig("wrenpad", "open");
    std::printf("detect %5.3f of the open  ", detectShare);
    verdict(detectShare, 0.10);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::insertFontSubstitutions();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--probe")) {
        if (args.at(2) == QLatin1String("bare"))
            return probeBare(args.at(3));
        return probeWrenpad(args.at(2), args.at(3));
    }

    // Usage: bench_document [runs at 5 MB [runs at 50 MB]]
    const int runs = std::max(1, args.value(1, QStringLiteral("5")).toInt());
    const int bigRuns = std::max(1, args.value(2, QStringLiteral("3")).toInt());
    std::printf("== Document: open and save of a C source with CR LF ==\n");
    std::printf("Platform: offscreen; each open in a fresh process, timed until the editor has "
                "painted; save is the median of %d in the open's process\n", kSaves);
    std::fflush(stdout);
    QTemporaryDir dir;
    for (const Size &size : {Size{150000, runs, "GB18030"}, Size{150000, runs, "UTF-8"},
                             Size{1500000, bigRuns, "UTF-8"}})
        if (!benchSize(dir.path(), size))
            return 1;
    return 0;
}
