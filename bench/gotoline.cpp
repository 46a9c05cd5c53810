// Go-to-line: "转到" to line 100,000 of a 150,000-line source, beside the editor widget's own
// jump to that block, in the same window and run; and the same on a source ten times shorter.
#include "app/frmmain.h"
#include "editing/caretline.h"
#include "find.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/richtextbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRuns = 201;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds of each run of jump, the caret put back at the start (untimed) before each.
std::vector<double> timeRuns(RichTextBox *editor, const std::function<void()> &jump)
{
    std::vector<double> us;
    for (int i = 0; i < kRuns; ++i) {
        editor->setSelStart(0);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        jump();
        us.push_back(clock.nsecsElapsed() / 1e3);
    }
    return us;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownWindow shown(app);
    frmmain &window = shown.window;
    RichTextBox *editor = need<RichTextBox>(&window, "rt1");
    QLineEdit *text2 = need<QLineEdit>(&window, "Text2");
    CaretLine *caretLine = need<CaretLine>(&window);

    std::printf("== Go-to-line: median of %d jumps from the start of the text ==\n", kRuns);
    std::printf("%-10s %-8s %16s %16s %8s\n", "lines", "target", "widget jump us", "转到 us",
                "ratio");
    double ratioLong = 0;
    for (const auto &[lineCount, target] : {std::pair{15000, 10000}, std::pair{150000, 100000}}) {
        QStringList lines;
        for (int i = 0; i < lineCount; ++i)
            lines << QStringLiteral("    total += values[%1]; /* 累加 */").arg(i);
        editor->setText(lines.join(QStringLiteral("\r\n")));
        text2->setText(QString::number(target));

        const double widget = median(timeRuns(editor, [&] {
            QTextCursor cursor(editor->document()->findBlockByNumber(target - 1));
            editor->setTextCursor(cursor);
        }));
        const double ours = median(timeRuns(editor, [&] { caretLine->Command3_Click(); }));
        if (editor->GetLineFromChar(editor->SelStart()) != target - 1) {
            std::printf("go-to-line missed line %d\n", target);
            return 1;
        }
        const double ratio = ours / widget;
        ratioLong = ratio;
        std::printf("%-10d %-8d %16.1f %16.1f %8.2f\n", lineCount, target, widget, ours, ratio);
    }
    std::printf("150,000 lines: 转到 / widget jump %.2f  (target at most 2.00)  %s\n", ratioLong,
                ratioLong <= 2.0 ? "PASS" : "MISS");
    return 0;
}
