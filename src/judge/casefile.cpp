#include "judge/casefile.h"

#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringList>

namespace CaseFile {

namespace {

const QString kInput = QStringLiteral("输入");
const QString kOutput = QStringLiteral("输出");
const QString kNoFinalNewline = QStringLiteral("末尾无换行");
const QString kTimeLimit = QStringLiteral("时间限制");
const QString kTitle = QStringLiteral("题目");

const QString kHeader = QStringLiteral(
    "# Wrenpad 测试用例（UTF-8）。每个样例先写“=== 输入 N ===”，下面是程序读入的内容；\n"
    "# 再写“=== 输出 N ===”，下面是期望的输出。内容行若以“===”或“\\”开头，前面再加一个“\\”；\n"
    "# “=== 末尾无换行 ===”表示上一行后面没有换行。时间限制以秒计。\n");

// "=== 输入 2 ===": the word and an optional number between two runs of "=".
const QRegularExpression &markerPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^===+\\s*(\\S+?)\\s*(\\d*)\\s*===+\\s*$"));
    return pattern;
}

QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6);
}

// "1", "1.5", "1 秒", "2s": milliseconds, or -1.
int parseSeconds(QString text)
{
    text = text.trimmed();
    if (text.endsWith(QStringLiteral("秒")) || text.endsWith(u's') || text.endsWith(u'S'))
        text.chop(1);
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !(value >= 0.05 && value <= 600))
        return -1;
    return int(value * 1000 + 0.5);
}

// Lines end in CR LF as they go in: one pass, however long the case.
void appendBlock(QString *out, const QString &marker, int number, const QString &text)
{
    *out += QStringLiteral("=== %1 %2 ===\r\n").arg(marker).arg(number);
    if (text.isEmpty())
        return;
    const bool ended = text.endsWith(u'\n');
    const qsizetype size = ended ? text.size() - 1 : text.size();
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0 || end > size)
            end = size;
        const QStringView line = QStringView(text).mid(start, end - start);
        if (line.startsWith(QLatin1String("===")) || line.startsWith(u'\\'))
            *out += u'\\';
        *out += line;
        *out += QLatin1String("\r\n");
        if (end >= size)
            break;
        start = end + 1;
    }
    if (!ended)
        *out += QStringLiteral("=== %1 ===\r\n").arg(kNoFinalNewline);
}

QString decode(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Saved by hand in the system's old encoding.
    QStringDecoder gb("GB18030");
    return gb.isValid() ? gb(bytes) : text;
}

} // namespace

QString Problem::text() const
{
    return line > 0 ? QStringLiteral("第 %1 行：%2").arg(line).arg(message) : message;
}

QString pathFor(const QString &sourcePath)
{
    const QFileInfo source(sourcePath);
    return source.dir().filePath(source.completeBaseName() + QStringLiteral(".cases.txt"));
}

QByteArray format(const CaseSet &set)
{
    // Lines end as in every text file Wrenpad writes.
    QString out = QString(kHeader).replace(u'\n', QStringLiteral("\r\n"));
    if (!set.title.isEmpty())
        out += kTitle + QStringLiteral(" = ") + QString(set.title).replace(u'\n', u' ')
               + QStringLiteral("\r\n");
    out += kTimeLimit + QStringLiteral(" = ") + seconds(set.timeLimitMs) + QStringLiteral("\r\n");
    for (int i = 0; i < set.cases.size(); ++i) {
        appendBlock(&out, kInput, i + 1, set.cases[i].input);
        appendBlock(&out, kOutput, i + 1, set.cases[i].expected);
    }
    return out.toUtf8();
}

bool parse(const QByteArray &bytes, CaseSet *set, Problem *problem)
{
    const QString text = decode(bytes);

    CaseSet result;
    enum class In { Header, Input, Output } in = In::Header;
    QString block;
    bool blockHasLines = false;
    auto fail = [&](int line, const QString &message) {
        if (problem)
            *problem = {line, message};
        return false;
    };
    auto closeBlock = [&] {
        if (in == In::Input)
            result.cases.append({block, QString()});
        else if (in == In::Output)
            result.cases.last().expected = block;
        block.clear();
        blockHasLines = false;
    };

    // Line by line without splitting the text: a case of many megabytes reads in one pass. A
    // final line end leaves an empty piece that is no line.
    const qsizetype total = text.size();
    qsizetype pos = 0;
    int number = 0;
    while (pos < total) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = total;
        QStringView view = QStringView(text).mid(pos, end - pos);
        pos = end + 1;
        ++number;
        if (view.endsWith(u'\r'))
            view.chop(1);
        if (in != In::Header && !view.startsWith(QLatin1String("==="))) {
            // A content line, the common case: taken as it stands.
            if (view.startsWith(u'\\'))
                view = view.mid(1);
            block += view;
            block += u'\n';
            blockHasLines = true;
            continue;
        }
        QString line = view.toString();
        // Only a line that starts with "===" can be a marker: the pattern is not run on the rest.
        const QRegularExpressionMatch marker = line.startsWith(QLatin1String("==="))
                                                   ? markerPattern().match(line)
                                                   : QRegularExpressionMatch();
        if (marker.hasMatch()) {
            const QString word = marker.captured(1);
            if (word == kNoFinalNewline) {
                if (in == In::Header || !blockHasLines || !block.endsWith(u'\n'))
                    return fail(number, QStringLiteral("“=== %1 ===”前面没有内容行").arg(word));
                block.chop(1);
                continue;
            }
            if (word == kInput) {
                if (in == In::Input)
                    return fail(number, QStringLiteral("上一个样例缺少“=== 输出 ===”"));
                closeBlock();
                in = In::Input;
                continue;
            }
            if (word == kOutput) {
                if (in != In::Input)
                    return fail(number, QStringLiteral("“=== 输出 ===”前面缺少“=== 输入 ===”"));
                closeBlock();
                in = In::Output;
                continue;
            }
            return fail(number, QStringLiteral("无法识别的标记“%1”（内容行以“===”开头时，前面要加“\\”）")
                                    .arg(line.trimmed()));
        }
        if (in == In::Header) {
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
                continue;
            const int equals = trimmed.indexOf(u'=');
            const QString key = trimmed.left(equals).trimmed();
            const QString value = trimmed.mid(equals + 1).trimmed();
            if (equals > 0 && key == kTimeLimit) {
                const int ms = parseSeconds(value);
                if (ms < 0)
                    return fail(number, QStringLiteral("时间限制应是 0.05 到 600 之间的秒数"));
                result.timeLimitMs = ms;
                continue;
            }
            if (equals > 0 && key == kTitle) {
                result.title = value;
                continue;
            }
            return fail(number, QStringLiteral("无法识别“%1”（第一个样例之前只能有注释、"
                                               "“时间限制 = 秒数”和“题目 = 名称”）")
                                    .arg(trimmed));
        }
        if (line.startsWith(u'\\'))
            line.remove(0, 1);
        block += line + u'\n';
        blockHasLines = true;
    }
    if (in == In::Input)
        return fail(number, QStringLiteral("最后一个样例缺少“=== 输出 ===”"));
    closeBlock();
    *set = result;
    return true;
}

bool load(const QString &path, CaseSet *set, Problem *problem)
{
    return load(path, set, problem, nullptr);
}

bool load(const QString &path, CaseSet *set, Problem *problem, QByteArray *bytes)
{
    QByteArray read;
    if (bytes)
        bytes->clear();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        *set = CaseSet();
        return true;
    }
    QString error;
    if (!TextFile::readBytes(path, &read, &error)) {
        if (problem)
            *problem = {0, QStringLiteral("无法读取（%1）").arg(error)};
        return false;
    }
    if (bytes)
        *bytes = read;
    return parse(read, set, problem);
}

bool save(const QString &path, const CaseSet &set, QString *error)
{
    return TextFile::writeBytes(path, format(set), error);
}

} // namespace CaseFile
