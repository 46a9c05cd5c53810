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
        {"scope-ended", "第 {line} 行：使用了已经不存在的变量：定义它的 { } 或函数已经结束，它的地址不能再用。"},
        {"overlap", "第 {line} 行：{callee} 的来源和目标是同一块内存中重叠的两段：复制前先用另一个数组存放。"},
        {"negative-size", "第 {line} 行：调用 {callee} 时给的长度是负数（{value}）。"},
        {"huge-allocation", "第 {line} 行：{callee} 申请的内存太大：申请的字节数可能算错了，或者是负数。"},
        {"shift", "第 {line} 行：移位出错：移动的位数是负数或不小于类型的位数，或者把负数左移了。"},
        {"vla-bound", "第 {line} 行：数组的长度是 {value}：变长数组的长度必须大于 0。定义数组前先检查长度。"},
        {"invalid-value", "第 {line} 行：{type} 变量里是 {value}，不是它能有的值：这个变量可能没有赋值。"},
        {"misaligned", "第 {line} 行：通过类型不对的指针读写了内存：指针指向的地址不适合它的类型。"},
        {"pointer-overflow", "第 {line} 行：指针运算超出了范围：加减的偏移太大，或者在空指针上做了加减。"},
        {"unreachable", "第 {line} 行：程序执行到了不应该到达的地方。"},
        {"float-cast", "第 {line} 行：浮点数太大，转换成整数时超出了整数类型的范围。"},
        {"object-size", "第 {line} 行：通过指针读写的内存比指针的类型小：指针指向的内存不够放下它的类型。"},
        {"array-index-plain", "第 {line} 行：数组越界：用到了数组之外的元素，检查下标是否超出了 0～长度-1。"},
        {"string-overflow-unsized", "第 {line} 行：字符串超出了数组 {array}：{callee} 写入的字符比数组能放下的多（字符串末尾的 '\\0' 也占一个字节）。"},
        {"string-overflow-plain", "第 {line} 行：字符串超出了数组的末尾：写入的字符比数组能放下的多（字符串末尾的 '\\0' 也占一个字节）。"},
        {"wild-pointer-plain", "第 {line} 行：使用了野指针：指针里的地址不属于程序。常见原因是指针没有初始化，或 scanf 的参数忘了 &。"},
        {"use-after-free-plain", "第 {line} 行：使用了已经释放的内存：free 之后不能再读写这块内存。"},
        {"double-free-plain", "第 {line} 行：同一块内存被 free 了两次。"},
        {"divide-by-zero-plain", "第 {line} 行：整数除以 0。除之前先判断除数是否为 0。"},
        {"remainder-by-zero-plain", "第 {line} 行：整数求余时除数为 0。% 之前先判断除数是否为 0。"},
        {"overflow-plain", "第 {line} 行：整数溢出：运算的结果超出了类型能表示的范围。数值可能很大时，改用 long long。"},
        {"stack-overflow-plain", "第 {line} 行：栈溢出：函数不停地调用自己，递归没有结束。检查递归的结束条件是否一定能达到。"},
        {"library-null-plain", "第 {line} 行：调用库函数时传入了空指针（NULL）。"},
        {"library-crash-plain", "第 {line} 行：调用库函数时程序崩溃了：传给它的参数有误。常见原因是指针没有初始化、scanf 的参数忘了 &、字符串没有结尾的 '\\0'。"},
        {"overlap-plain", "第 {line} 行：复制的来源和目标是同一块内存中重叠的两段：复制前先用另一个数组存放。"},
        {"negative-size-plain", "第 {line} 行：调用库函数时给的长度是负数。"},
        {"huge-allocation-plain", "第 {line} 行：申请的内存太大：申请的字节数可能算错了，或者是负数。"},
        {"vla-bound-plain", "第 {line} 行：变长数组的长度不大于 0。定义数组前先检查长度。"},
        {"invalid-value-plain", "第 {line} 行：变量里的值不是它的类型能有的值：这个变量可能没有赋值。"},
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
        // "abso(dx[i])": the divisor is the call, not the function's name.
        if (end > i && end < line.size() && line.at(end) == u'(') {
            int depth = 0;
            do {
                if (line.at(end) == u'(')
                    ++depth;
                else if (line.at(end) == u')')
                    --depth;
                ++end;
            } while (end < line.size() && depth > 0);
        }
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

// The array of a "&name[…]" argument of a scanf-family call on the line, empty when none.
QString elementArgument(const QString &line)
{
    static const QSet<QString> readers{"scanf", "fscanf", "sscanf"};
    const QList<CSource::Token> tokens = tokensOf(line);
    bool inReader = false;
    for (qsizetype t = 0; t + 2 < tokens.size(); ++t) {
        if (tokens.at(t).kind == CSource::Token::Name && readers.contains(tokens.at(t).text))
            inReader = true;
        if (inReader && tokens.at(t).text == u"&" && tokens.at(t + 1).kind == CSource::Token::Name
            && tokens.at(t + 2).text == u"[")
            return tokens.at(t + 1).text;
    }
    return {};
}

// The first argument of the line's call to function when it is a plain name ("s" of
// "strcpy(s, t)"), else empty.
QString firstArgument(const QString &line, const QString &function)
{
    const QList<CSource::Token> tokens = tokensOf(line);
    for (qsizetype t = 0; t + 3 < tokens.size(); ++t)
        if (tokens.at(t).text == function && tokens.at(t + 1).text == u"("
            && tokens.at(t + 2).kind == CSource::Token::Name
            && (tokens.at(t + 3).text == u"," || tokens.at(t + 3).text == u")"))
            return tokens.at(t + 2).text;
    return {};
}

// Whether the line indexes the array name ("name[").
bool indexes(const QString &line, const QString &name)
{
    const QList<CSource::Token> tokens = tokensOf(line);
    for (qsizetype t = 0; t + 1 < tokens.size(); ++t)
        if (tokens.at(t).text == name && tokens.at(t + 1).text == u"[")
            return true;
    return false;
}

// A "{field}" left in a text: a field this error does not know.
bool hasField(const QString &text)
{
    static const QRegularExpression field(QStringLiteral("\\{[a-z]+\\}"));
    return field.match(text).hasMatch();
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
    using Kind = RunReport::Kind;
    if (r.kind == Kind::None)
        return {};
    const QString line = r.line > 0 ? source.value(r.line - 1) : QString();
    const qsizetype column = r.column > 0 ? r.column - 1 : -1;
    // Only what is known: a text naming a missing field gives way to one without it.
    QHash<QString, QString> f;
    auto put = [&f](const char *name, const QString &value) {
        if (!value.isEmpty())
            f.insert(QString::fromLatin1(name), value);
    };
    put("line", QString::number(r.line));
    put("function", r.function);
    put("callee", calleeOn(line, r));
    put("array", r.array);
    if (r.elements > 0) {
        put("elements", QString::number(r.elements));
        put("last", QString::number(r.elements - 1));
        put("index", QString::number(r.index));
    }
    if (r.bytes > 0)
        put("bytes", QString::number(r.bytes));
    put("left", r.left);
    put("op", r.op);
    put("right", r.right);
    put("type", r.type);
    put("value", r.value);
    if (r.argument > 0)
        put("argument", QString::number(r.argument));
    if (r.freedLine > 0)
        put("freed", QString::number(r.freedLine));
    put("address", r.address);

    QStringList names;
    switch (r.kind) {
    case Kind::None:
        return {};
    case Kind::ArrayIndex: {
        // The array the student's expression indexes: beside another, the checks may name that.
        QString written = column >= 0 && column < line.size() ? nameBefore(line, column) : QString();
        if (written.isEmpty() && !r.array.isEmpty() && indexes(line, r.array))
            written = r.array;
        if (written.isEmpty())
            written = firstIndexed(line);
        if (!written.isEmpty() && !r.array.isEmpty() && written != r.array) {
            f.remove("elements");
            f.remove("last");
            f.remove("index");
        }
        put("array", written);
        names = {"array-index", "array-index-unsized", "array-index-plain"};
        break;
    }
    case Kind::StringOverflow: {
        // scanf("%d", &a[i]) one past the end is an element, not a string.
        const QString element = elementArgument(line);
        if (!element.isEmpty() && r.bytes > 0 && r.bytes <= 8) {
            RunReport asElement = r;
            asElement.kind = Kind::ArrayIndex;
            asElement.column = 0;
            asElement.array = element;
            asElement.elements = -1;
            if (r.array == element && r.objectBytes > 0 && r.objectBytes % r.bytes == 0) {
                asElement.elements = r.objectBytes / r.bytes;
                asElement.index = r.offset >= 0 ? r.offset / r.bytes
                                                : -((r.bytes - r.offset - 1) / r.bytes);
            }
            return explain(asElement, source, texts);
        }
        if (f.value("array").isEmpty())
            put("array", firstArgument(line, f.value("callee")));
        if (f.value("array").isEmpty())
            put("array", firstIndexed(line));
        if (r.elements > 0)
            f.insert("elements", QString::number(r.elements));
        names = {"string-overflow", "string-overflow-unsized", "string-overflow-plain"};
        break;
    }
    case Kind::NullPointer:
        names = {"null-pointer"};
        break;
    case Kind::WildPointer:
        names = {"wild-pointer", "wild-pointer-plain"};
        break;
    case Kind::UseAfterFree:
        names = {"use-after-free", "use-after-free-plain"};
        break;
    case Kind::DoubleFree:
        names = {"double-free", "double-free-plain"};
        break;
    case Kind::BadFree:
        names = {"bad-free"};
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
        if (op >= 0)
            put("divisor", operandAfter(line, op + (op + 1 < line.size() && line.at(op + 1) == u'=' ? 2 : 1)));
        names = remainder ? QStringList{"remainder-by-zero", "remainder-by-zero-plain"}
                          : QStringList{"divide-by-zero", "divide-by-zero-plain"};
        break;
    }
    case Kind::Overflow:
        names = {"overflow", "overflow-plain"};
        break;
    case Kind::StackOverflow:
        names = {"stack-overflow", "stack-overflow-plain"};
        break;
    case Kind::LibraryNull:
        names = {"library-null", "library-null-plain"};
        break;
    case Kind::LibraryCrash:
        names = {"library-crash", "library-crash-plain"};
        break;
    case Kind::ScopeEnded:
        names = {"scope-ended"};
        break;
    case Kind::Overlap:
        names = {"overlap", "overlap-plain"};
        break;
    case Kind::NegativeSize:
        names = {"negative-size", "negative-size-plain"};
        break;
    case Kind::HugeAllocation:
        names = {"huge-allocation", "huge-allocation-plain"};
        break;
    case Kind::Shift:
        names = {"shift"};
        break;
    case Kind::VlaBound:
        names = {"vla-bound", "vla-bound-plain"};
        break;
    case Kind::InvalidValue:
        names = {"invalid-value", "invalid-value-plain"};
        break;
    case Kind::Misaligned:
        names = {"misaligned"};
        break;
    case Kind::PointerOverflow:
        names = {"pointer-overflow"};
        break;
    case Kind::Unreachable:
        names = {"unreachable"};
        break;
    case Kind::FloatCast:
        names = {"float-cast"};
        break;
    case Kind::ObjectSize:
        names = {"object-size"};
        break;
    case Kind::Other:
        break;
    }
    names << QStringLiteral("other");
    for (const QString &name : std::as_const(names)) {
        const QString text = texts.text(name, f);
        if (!text.isEmpty() && !hasField(text))
            return text;
    }
    return texts.text(QStringLiteral("other"), f);
}

QStringList RunExplain::lineExpressions(const QString &line, bool elements)
{
    static const QSet<QString> notVariables{
        "if", "else", "for", "while", "do", "switch", "case", "default", "return", "break",
        "continue", "goto", "sizeof", "int", "char", "short", "long", "float", "double",
        "unsigned", "signed", "void", "const", "static", "struct", "union", "enum", "typedef",
        "NULL", "EOF", "true", "false", "printf", "scanf"};
    const QList<CSource::Token> tokens = tokensOf(line);
    QStringList out;
    auto add = [&out](const QString &e) {
        if (!out.contains(e))
            out << e;
    };
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        const CSource::Token &tok = tokens.at(t);
        if (tok.kind != CSource::Token::Name || notVariables.contains(tok.text))
            continue;
        const QString next = t + 1 < tokens.size() ? tokens.at(t + 1).text : QString();
        const QString before = t > 0 ? tokens.at(t - 1).text : QString();
        if (next == u"(" || before == u"." || before == u"->")
            continue;
        add(tok.text);
        if (next != u"[" || !elements)
            continue;
        // "a[i]", "a[i + 1]": an index of names, numbers and + - * alone, read as written.
        qsizetype close = t + 2;
        bool simple = true;
        for (; close < tokens.size() && tokens.at(close).text != u"]"; ++close) {
            const CSource::Token &in = tokens.at(close);
            simple = simple
                && (in.kind == CSource::Token::Name || in.kind == CSource::Token::Number
                    || in.text == u"+" || in.text == u"-" || in.text == u"*");
        }
        if (!simple || close >= tokens.size() || close == t + 2)
            continue;
        const qsizetype from = tokens.at(t).column;
        const QString index = line.mid(tokens.at(t + 2).column,
                                       tokens.at(close).column - tokens.at(t + 2).column).trimmed();
        // The index's own names first, so "a[i]" can be shown with i's value.
        for (qsizetype k = t + 2; k < close; ++k)
            if (tokens.at(k).kind == CSource::Token::Name)
                add(tokens.at(k).text);
        add(line.mid(from, tokens.at(t).text.size()) + u'[' + index + u']');
    }
    return out;
}

QString RunExplain::valueList(const Values &values, const QString &line, const Values &watched)
{
    QSet<QString> onLine;
    for (const CSource::Token &t : tokensOf(line))
        if (t.kind == CSource::Token::Name)
            onLine.insert(t.text);
    QHash<QString, QString> known;
    for (const auto &[name, value] : watched)
        known.insert(name, value);
    QStringList shown;
    QSet<QString> done;
    auto show = [&](const QString &name, const QString &value) {
        if (shown.size() == 8 || done.contains(name) || value.isEmpty())
            return;
        done.insert(name);
        // Arrays and structures would bury the numbers that matter.
        if (value.startsWith(u'{') || value.startsWith(u'<') || value.contains(QLatin1String("repeats")))
            return;
        QString v = value;
        // A pointer's type before its address says nothing to a beginner.
        static const QRegularExpression pointer(QStringLiteral("^\\([^)]*\\*\\) (0x[0-9a-f]+)(.*)$"));
        const QRegularExpressionMatch m = pointer.match(v);
        if (m.hasMatch())
            v = m.captured(1) == QLatin1String("0x0") ? QStringLiteral("NULL") : m.captured(1) + m.captured(2);
        if (v.size() > 40)
            v = v.left(40) + QStringLiteral("…");
        // "a[i]" as "a[3]": the element a student can find.
        QString shownName = name;
        static const QRegularExpression element(QStringLiteral("^(\\w+)\\[(.+)\\]$"));
        const QRegularExpressionMatch e = element.match(name);
        if (e.hasMatch()) {
            bool number = false;
            const qlonglong index = known.value(e.captured(2)).toLongLong(&number);
            if (number)
                shownName = e.captured(1) + u'[' + QString::number(index) + u']';
        }
        shown << shownName + QStringLiteral(" = ") + v;
    };
    for (const auto &[name, value] : watched)
        show(name, value);
    for (const auto &[name, value] : values) {
        if ((name == u"argc" || name == u"argv") && !onLine.contains(name))
            continue;
        show(name, value);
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
