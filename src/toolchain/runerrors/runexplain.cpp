#include "toolchain/runerrors/runexplain.h"

#include "csource/csource.h"
#include "platform/textfile.h"
#include "toolchain/runerrors/runreport.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Wrenpad's own texts: what a table without the name, or without a table, shows.
const QHash<QString, QString> &builtIn()
{
    static const QHash<QString, QString> texts{
        {"array-index", "第 {line} 行：数组 {array} 越界：{array} 有 {elements} 个元素（下标 0～{last}），这里用了 {array}[{index}]。"},
        {"array-index-unsized", "第 {line} 行：数组 {array} 越界：用到了数组之外的元素，检查下标是否超出了 0～长度-1。"},
        {"string-overflow", "第 {line} 行：字符串超出了数组 {array}：{array} 只有 {elements} 个字节，{callee} 要写入 {bytes} 个字节（字符串末尾的 '\\0' 也占一个字节）。"},
        {"null-pointer", "第 {line} 行：使用了空指针（NULL）：指针还没有指向任何变量或内存，就通过它读写了。"},
        {"wild-pointer", "第 {line} 行：使用了野指针：指针里的地址 {address} 不属于程序。常见原因是指针没有初始化，或 scanf 的参数忘了 &。"},
        {"use-after-free", "第 {line} 行：使用了已经释放的内存：这块内存在第 {freed} 行被 free 了，之后不能再读写。"},
        {"double-free", "第 {line} 行：同一块内存被 free 了两次：第 {freed} 行已经 free 过它。"},
        {"bad-free", "第 {line} 行：free 的地址不是 malloc 得到的：只能 free 由 malloc、calloc、realloc 得到的指针，而且只能 free 一次。"},
        {"divide-by-zero", "第 {line} 行：整数除以 0：除数 {divisor} 的值是 0。除之前先判断除数是否为 0。"},
        {"remainder-by-zero", "第 {line} 行：整数求余时除数为 0：{divisor} 的值是 0。% 之前先判断除数是否为 0。"},
        {"overflow", "第 {line} 行：整数溢出：{left} {op} {right} 的结果超出了 {type} 能表示的范围。数值可能很大时，改用 long long。"},
        {"stack-overflow", "第 {line} 行：栈溢出：函数 {function} 不停地调用自己，递归没有结束。检查递归的结束条件是否一定能达到。"},
        {"library-null", "第 {line} 行：调用 {callee} 时第 {argument} 个参数是空指针（NULL）。"},
        {"library-crash", "第 {line} 行：调用库函数 {callee} 时程序崩溃了：传给它的参数有误。常见原因是指针没有初始化、scanf 的参数忘了 &、字符串没有结尾的 '\\0'。"},
        {"other", "第 {line} 行：程序在这里做了不允许的操作，已被停止。"},
        {"values", "当时：{values}"},
        {"no-values", "（无法读取当时变量的值：{why}）"},
        {"stopped-loop", "程序停在第 {line} 行（{loop} 循环）：{values}。循环条件一直成立，请检查循环变量是否改变。"},
        {"stopped", "程序停在第 {line} 行：{values}。"},
        {"stopped-input", "程序停在第 {line} 行，正在等待输入：{values}。"},
        {"unchecked", "本次运行没有运行时检查：C 编译器不能生成带检查的程序（{why}）。"},
    };
    return texts;
}

using CSource::isNameChar;

// The tokens of one line of code, a comment open before it not counted.
QList<CSource::Token> tokensOf(const QString &line)
{
    CSource::State state = CSource::Code;
    return CSource::tokens(line, &state);
}

// The name just before position i (skipping spaces and a bracketed index), empty when none.
QString nameBefore(const QString &line, qsizetype i)
{
    while (i > 0 && line.at(i - 1).isSpace())
        --i;
    while (i > 0 && line.at(i - 1) == u']') {
        int depth = 0;
        do {
            --i;
            if (line.at(i) == u']')
                ++depth;
            else if (line.at(i) == u'[')
                --depth;
        } while (i > 0 && depth > 0);
        while (i > 0 && line.at(i - 1).isSpace())
            --i;
    }
    qsizetype start = i;
    while (start > 0 && isNameChar(line.at(start - 1)))
        --start;
    const QString name = line.mid(start, i - start);
    return name.isEmpty() || name.at(0).isDigit() ? QString() : name;
}

// The operand written after position i: a name, a number, or a bracketed expression.
QString operandAfter(const QString &line, qsizetype i)
{
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    qsizetype end = i;
    if (end < line.size() && line.at(end) == u'(') {
        int depth = 0;
        do {
            if (line.at(end) == u'(')
                ++depth;
            else if (line.at(end) == u')')
                --depth;
            ++end;
        } while (end < line.size() && depth > 0);
    } else {
        while (end < line.size()
               && (isNameChar(line.at(end)) || line.at(end) == u'.' || line.at(end) == u'['
                   || line.at(end) == u']' || (line.at(end) == u'-' && line.at(end - 1) == u'>')
                   || (line.at(end) == u'>' && end > i && line.at(end - 1) == u'-')))
            ++end;
    }
    return line.mid(i, end - i).trimmed();
}

// The functions the line calls, in order: names followed by "(" that are no keyword; starts
// gets where each name begins.
QStringList callsOn(const QString &line, QList<qsizetype> *starts = nullptr)
{
    static const QSet<QString> keywords{"if", "for", "while", "switch", "return", "sizeof", "do"};
    const QList<CSource::Token> tokens = tokensOf(line);
    QStringList calls;
    for (qsizetype t = 0; t + 1 < tokens.size(); ++t) {
        const CSource::Token &name = tokens.at(t);
        if (name.kind == CSource::Token::Name && tokens.at(t + 1).text == u"("
            && !keywords.contains(name.text)) {
            calls << name.text;
            if (starts)
                starts->append(name.column);
        }
    }
    return calls;
}

// The library function as the student wrote it: the report's name when the line calls it,
// else the line's call nearest before the column, else the report's name.
QString calleeOn(const QString &line, const RunReport &r)
{
    QList<qsizetype> starts;
    const QStringList calls = callsOn(line, &starts);
    if (r.callee.isEmpty() && r.column > 0) {
        // The checks point into the call they caught: the last call begun by that column.
        QString at;
        for (qsizetype i = 0; i < calls.size(); ++i)
            if (starts.at(i) <= r.column - 1)
                at = calls.at(i);
        if (!at.isEmpty())
            return at;
    }
    if (r.callee.isEmpty() || calls.contains(r.callee) || calls.isEmpty())
        return r.callee.isEmpty() ? calls.value(0) : r.callee;
    // "strcpy" may reach the checks as "memcpy": a string function of the line wins.
    static const QRegularExpression library(QStringLiteral(
        "^(str\\w+|mem\\w+|gets|fgets|scanf|sscanf|fscanf|sprintf|printf|fprintf|puts|fputs|free)$"));
    for (const QString &c : calls)
        if (library.match(c).hasMatch())
            return c;
    return calls.last();
}

// The first array name indexed on the line ("a" of "a[i] = 0").
QString firstIndexed(const QString &line)
{
    for (const CSource::Token &t : tokensOf(line))
        if (t.text == u"[") {
            const QString name = nameBefore(line, t.column);
            if (!name.isEmpty())
                return name;
        }
    return {};
}

} // namespace

RunTexts::RunTexts() : m_texts(builtIn()) {}

bool RunTexts::load(const QString &path)
{
    m_texts = builtIn();
    m_problem.clear();
    QStringList lines;
    if (!TextFile::readLines(path, &lines))
        return false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        const QString name = line.left(tab).trimmed();
        QString why;
        if (tab <= 0 || line.mid(tab + 1).trimmed().isEmpty())
            why = QStringLiteral("应为“名称<Tab>说明”");
        else if (!builtIn().contains(name))
            why = QStringLiteral("没有名为 %1 的说明").arg(name);
        if (why.isEmpty())
            m_texts.insert(name, line.mid(tab + 1).trimmed());
        else if (m_problem.isEmpty())
            m_problem = QStringLiteral("运行错误说明表 %1 第 %2 行无法使用（%3），已跳过。")
                            .arg(path, QString::number(n + 1), why);
    }
    return true;
}

QString RunTexts::text(const QString &name, const QHash<QString, QString> &fields) const
{
    QString out = m_texts.value(name);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        out.replace(u'{' + it.key() + u'}', it.value());
    return out;
}

QString RunExplain::explain(const RunReport &r, const QStringList &source, const RunTexts &texts)
{
    const QString line = r.line > 0 ? source.value(r.line - 1) : QString();
    const qsizetype column = r.column > 0 ? r.column - 1 : -1;
    QHash<QString, QString> f{
        {"line", QString::number(r.line)},
        {"function", r.function},
        {"callee", calleeOn(line, r)},
        {"array", r.array},
        {"elements", QString::number(r.elements)},
        {"last", QString::number(r.elements - 1)},
        {"index", QString::number(r.index)},
        {"bytes", QString::number(r.bytes)},
        {"left", r.left},
        {"op", r.op},
        {"right", r.right},
        {"type", r.type},
        {"argument", QString::number(r.argument)},
        {"freed", QString::number(r.freedLine)},
        {"address", r.address},
    };
    using Kind = RunReport::Kind;
    QString name;
    switch (r.kind) {
    case Kind::None:
        return {};
    case Kind::ArrayIndex: {
        if (f["array"].isEmpty() && column >= 0 && column < line.size())
            f["array"] = nameBefore(line, column);
        if (f["array"].isEmpty())
            f["array"] = firstIndexed(line);
        if (f["array"].isEmpty())
            f["array"] = QStringLiteral("（数组）");
        name = r.elements > 0 ? QStringLiteral("array-index") : QStringLiteral("array-index-unsized");
        break;
    }
    case Kind::StringOverflow:
        if (f["array"].isEmpty())
            f["array"] = firstIndexed(line);
        name = QStringLiteral("string-overflow");
        if (r.elements < 0)
            f["elements"] = QStringLiteral("有限的");
        break;
    case Kind::NullPointer:
        name = QStringLiteral("null-pointer");
        break;
    case Kind::WildPointer:
        name = QStringLiteral("wild-pointer");
        break;
    case Kind::UseAfterFree:
        name = QStringLiteral("use-after-free");
        break;
    case Kind::DoubleFree:
        name = QStringLiteral("double-free");
        break;
    case Kind::BadFree:
        name = QStringLiteral("bad-free");
        break;
    case Kind::DivideByZero: {
        qsizetype op = column >= 0 && column < line.size()
                && (line.at(column) == u'/' || line.at(column) == u'%')
            ? column
            : -1;
        for (const CSource::Token &t : tokensOf(line))
            if (op < 0 && t.kind == CSource::Token::Punct
                && (t.text.startsWith(u'/') || t.text.startsWith(u'%')))
                op = t.column;
        const bool remainder = op >= 0 && line.at(op) == u'%';
        f["divisor"] = op >= 0 ? operandAfter(line, op + (op + 1 < line.size() && line.at(op + 1) == u'=' ? 2 : 1))
                               : QString();
        if (f["divisor"].isEmpty())
            f["divisor"] = QStringLiteral("（除数）");
        name = remainder ? QStringLiteral("remainder-by-zero") : QStringLiteral("divide-by-zero");
        break;
    }
    case Kind::Overflow:
        name = QStringLiteral("overflow");
        break;
    case Kind::StackOverflow:
        name = QStringLiteral("stack-overflow");
        break;
    case Kind::LibraryNull:
        name = QStringLiteral("library-null");
        break;
    case Kind::LibraryCrash:
        name = QStringLiteral("library-crash");
        break;
    case Kind::Other:
        name = QStringLiteral("other");
        break;
    }
    return texts.text(name, f);
}

QString RunExplain::valueList(const Values &values)
{
    QStringList shown;
    for (const auto &[name, value] : values) {
        // Arrays and structures would bury the numbers that matter.
        if (value.startsWith(u'{') || value.startsWith(u'<') || value.contains(QLatin1String("repeats")))
            continue;
        QString v = value;
        // A pointer's type before its address says nothing to a beginner.
        static const QRegularExpression pointer(QStringLiteral("^\\([^)]*\\*\\) (0x[0-9a-f]+)(.*)$"));
        const QRegularExpressionMatch m = pointer.match(v);
        if (m.hasMatch())
            v = m.captured(1) == QLatin1String("0x0") ? QStringLiteral("NULL") : m.captured(1) + m.captured(2);
        if (v.size() > 40)
            v = v.left(40) + QStringLiteral("…");
        shown << name + QStringLiteral(" = ") + v;
        if (shown.size() == 8)
            break;
    }
    return shown.join(QStringLiteral("，"));
}

QString RunExplain::loopAt(const QString &line)
{
    for (const CSource::Token &t : tokensOf(line))
        if (t.kind == CSource::Token::Name
            && (t.text == u"while" || t.text == u"for" || t.text == u"do"))
            return t.text;
    return {};
}
