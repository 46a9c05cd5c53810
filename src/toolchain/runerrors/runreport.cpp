#include "toolchain/runerrors/runreport.h"

#include "csource/sourcefile.h"

#include <QRegularExpression>

namespace {

struct Frame
{
    QString function;
    QString file; // as the report gives it, empty when only the binary is known
    int line = 0;
    int column = 0;
};

// One block of "#N 0x… in FUNCTION FILE:LINE[:COL]" lines, from `from` to the first blank line.
QList<Frame> framesFrom(const QStringList &lines, qsizetype from, qsizetype *end = nullptr)
{
    static const QRegularExpression frameLine(
        QStringLiteral("^\\s*#\\d+ 0x[0-9a-fA-F]+ in (\\S+)(?: (.*))?$"));
    static const QRegularExpression place(QStringLiteral("^(.+?):(\\d+)(?::(\\d+))?$"));
    QList<Frame> frames;
    qsizetype i = from;
    for (; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = frameLine.match(lines.at(i));
        if (!m.hasMatch()) {
            if (!frames.isEmpty())
                break;
            continue;
        }
        Frame f;
        f.function = m.captured(1);
        const QRegularExpressionMatch p = place.match(m.captured(2).trimmed());
        if (p.hasMatch()) {
            f.file = p.captured(1);
            f.line = p.captured(2).toInt();
            f.column = p.captured(3).toInt();
        }
        frames.append(f);
    }
    if (end)
        *end = i;
    return frames;
}

const Frame *firstSourceFrame(const QList<Frame> &frames, const QString &sourceName)
{
    for (const Frame &f : frames)
        if (SourceFile::isStudents(f.file, sourceName))
            return &f;
    return nullptr;
}

// "__interceptor_strcpy", "__strlen_avx2", "__GI___libc_free" → the name a student wrote.
QString libraryName(QString name)
{
    for (const QString &prefix : {QStringLiteral("__interceptor_"), QStringLiteral("__GI_"),
                                  QStringLiteral("__libc_"), QStringLiteral("___")})
        if (name.startsWith(prefix))
            name = name.mid(prefix.size());
    while (name.startsWith(u'_'))
        name.remove(0, 1);
    static const QRegularExpression variant(QStringLiteral("_(avx|sse|evex|erms|unaligned|internal).*$"));
    name.remove(variant);
    return name;
}

void parseCheckerBlock(const QStringList &lines, qsizetype from, const QString &sourceName,
                       RunReport *r)
{
    static const QRegularExpression header(
        QStringLiteral("ERROR: AddressSanitizer: (\\S+)(?: on (?:unknown )?address (0x[0-9a-fA-F]+))?"));
    const QRegularExpressionMatch h = header.match(lines.at(from));
    QString what = h.captured(1);
    if (what.endsWith(u':')) // "strcpy-param-overlap: memory ranges …"
        what.chop(1);
    const bool nullAddress = h.captured(2).toULongLong(nullptr, 16) < 4096;

    qsizetype end = from;
    const QList<Frame> stack = framesFrom(lines, from + 1, &end);
    const Frame *at = firstSourceFrame(stack, sourceName);
    if (at) {
        r->line = at->line;
        r->column = at->column;
        r->function = at->function;
    }
    const bool inSource = !stack.isEmpty() && SourceFile::isStudents(stack.first().file, sourceName);
    if (!stack.isEmpty() && !inSource)
        r->callee = libraryName(stack.first().function);

    static const QRegularExpression accessSize(QStringLiteral("^(?:READ|WRITE) of size (\\d+)"));
    qint64 size = 0;
    for (qsizetype i = from; i < lines.size() && !size; ++i) {
        const QRegularExpressionMatch m = accessSize.match(lines.at(i));
        if (m.hasMatch())
            size = m.captured(1).toLongLong();
    }

    if (what.endsWith(QLatin1String("buffer-overflow"))
        || what.endsWith(QLatin1String("buffer-underflow"))) {
        r->kind = inSource || r->callee.isEmpty() ? RunReport::Kind::ArrayIndex
                                                  : RunReport::Kind::StringOverflow;
        r->bytes = size;
        static const QRegularExpression stackObject(QStringLiteral(
            "^\\s*\\[(\\d+), (\\d+)\\) '([^']+)'.*<== Memory access at offset (\\d+)"));
        static const QRegularExpression beside(QStringLiteral(
            "is located (\\d+) bytes to the (left|right) of (?:global variable '([^']+)'.* of size (\\d+)|(\\d+)-byte region)"));
        for (qsizetype i = end; i < lines.size(); ++i) {
            const QRegularExpressionMatch s = stackObject.match(lines.at(i));
            if (s.hasMatch()) {
                const qint64 start = s.captured(1).toLongLong();
                const qint64 length = s.captured(2).toLongLong() - start;
                const qint64 offset = s.captured(4).toLongLong();
                r->array = s.captured(3);
                r->objectBytes = length;
                r->offset = offset - start;
                if (r->kind == RunReport::Kind::StringOverflow) {
                    r->elements = length; // a string's room counts in bytes
                } else if (size > 0 && length % size == 0) {
                    r->elements = length / size;
                    r->index = (offset - start) >= 0 ? (offset - start) / size
                                                     : -((start - offset + size - 1) / size);
                }
                break;
            }
            const QRegularExpressionMatch b = beside.match(lines.at(i));
            if (b.hasMatch()) {
                const qint64 distance = b.captured(1).toLongLong();
                const qint64 length = b.captured(3).isEmpty() ? b.captured(5).toLongLong()
                                                              : b.captured(4).toLongLong();
                r->array = b.captured(3);
                r->objectBytes = length;
                r->offset = b.captured(2) == QLatin1String("right") ? length + distance : -distance;
                if (r->kind == RunReport::Kind::StringOverflow) {
                    r->elements = length;
                } else if (size > 0 && length % size == 0) {
                    r->elements = length / size;
                    r->index = b.captured(2) == QLatin1String("right")
                        ? (length + distance) / size
                        : -((distance + size - 1) / size);
                }
                break;
            }
        }
        return;
    }
    if (what == QLatin1String("heap-use-after-free") || what == QLatin1String("attempting")) {
        const bool twice = lines.at(from).contains(QLatin1String("double-free"));
        r->kind = twice ? RunReport::Kind::DoubleFree : RunReport::Kind::UseAfterFree;
        for (qsizetype i = end; i < lines.size(); ++i) {
            if (!lines.at(i).startsWith(QLatin1String("freed by thread")))
                continue;
            if (const Frame *freed = firstSourceFrame(framesFrom(lines, i + 1), sourceName))
                r->freedLine = freed->line;
            break;
        }
        if (!twice && !lines.at(from).contains(QLatin1String("use-after-free")))
            r->kind = RunReport::Kind::BadFree;
        return;
    }
    if (what == QLatin1String("bad-free") || what == QLatin1String("invalid-free")) {
        r->kind = RunReport::Kind::BadFree;
        return;
    }
    if (what == QLatin1String("stack-overflow")) {
        r->kind = RunReport::Kind::StackOverflow;
        // The innermost frame is the function's entry; the call that recurses is the line.
        for (qsizetype i = 0; at && i + 1 < stack.size(); ++i)
            if (&stack.at(i) == at && stack.at(i + 1).function == at->function
                && SourceFile::isStudents(stack.at(i + 1).file, sourceName))
                r->line = stack.at(i + 1).line;
        return;
    }
    if (what == QLatin1String("stack-use-after-scope")
        || what == QLatin1String("stack-use-after-return")) {
        r->kind = RunReport::Kind::ScopeEnded;
        return;
    }
    if (what.endsWith(QLatin1String("-param-overlap"))) {
        r->kind = RunReport::Kind::Overlap;
        return;
    }
    if (what == QLatin1String("negative-size-param")) {
        r->kind = RunReport::Kind::NegativeSize;
        static const QRegularExpression size(QStringLiteral("\\(size=(-?\\d+)\\)"));
        r->value = size.match(lines.at(from)).captured(1);
        return;
    }
    if (what == QLatin1String("requested") || what == QLatin1String("calloc")
        || what == QLatin1String("out") || what == QLatin1String("allocation-size-too-big")
        || what == QLatin1String("pvalloc") || what.startsWith(QLatin1String("invalid-allocation"))) {
        r->kind = RunReport::Kind::HugeAllocation;
        return;
    }
    if (what == QLatin1String("FPE")) {
        r->kind = RunReport::Kind::DivideByZero;
        return;
    }
    if (what == QLatin1String("SEGV") || what == QLatin1String("BUS")) {
        if (!inSource && !r->callee.isEmpty())
            r->kind = RunReport::Kind::LibraryCrash;
        else if (nullAddress)
            r->kind = RunReport::Kind::NullPointer;
        else {
            r->kind = RunReport::Kind::WildPointer;
            r->address = h.captured(2);
        }
        return;
    }
    r->kind = RunReport::Kind::Other;
}

void parseUndefinedLine(const QRegularExpressionMatch &m, const QStringList &lines,
                        qsizetype from, const QString &sourceName, RunReport *r)
{
    r->line = m.captured(2).toInt();
    r->column = m.captured(3).toInt();
    const QList<Frame> stack = framesFrom(lines, from + 1);
    const Frame *at = firstSourceFrame(stack, sourceName);
    if (at)
        r->function = at->function;
    if (!SourceFile::isStudents(m.captured(1), sourceName)) {
        // In a header: the student's line is the nearest frame of the source.
        r->line = r->column = 0;
        if (at)
            r->line = at->line;
    }
    const QString message = m.captured(4);
    // The first bound is the one indexed: "int [3][4]" is three rows; "[*]" has no length.
    static const QRegularExpression index(
        QStringLiteral("^index (-?\\d+) out of bounds for type '[^\\[']*\\[(\\d+|\\*)\\]"));
    static const QRegularExpression overflow(QStringLiteral(
        "^signed integer overflow: (-?\\d+) ([-+*]) (-?\\d+) cannot be represented in type '([^']+)'"));
    static const QRegularExpression negation(QStringLiteral(
        "^negation of (-?\\d+) cannot be represented in type '([^']+)'"));
    static const QRegularExpression nullUse(QStringLiteral("null pointer of type"));
    static const QRegularExpression nullArgument(QStringLiteral(
        "^null pointer passed as argument (\\d+), which is declared to never be null"));
    static const QRegularExpression division(QStringLiteral(
        "^division of (-?\\d+) by (-?\\d+) cannot be represented in type '([^']+)'"));
    static const QRegularExpression vla(QStringLiteral(
        "^variable length array bound evaluates to non-positive value (-?\\d+)"));
    static const QRegularExpression invalid(QStringLiteral(
        "^load of value (-?\\d+), which is not a valid value for type '([^']+)'"));
    QRegularExpressionMatch g;
    if ((g = index.match(message)).hasMatch()) {
        r->kind = RunReport::Kind::ArrayIndex;
        r->index = g.captured(1).toLongLong();
        r->elements = g.captured(2) == u"*" ? -1 : g.captured(2).toLongLong();
    } else if (message.startsWith(QLatin1String("division by zero"))) {
        r->kind = RunReport::Kind::DivideByZero;
    } else if ((g = overflow.match(message)).hasMatch()) {
        r->kind = RunReport::Kind::Overflow;
        r->left = g.captured(1);
        r->op = g.captured(2);
        r->right = g.captured(3);
        r->type = g.captured(4);
    } else if ((g = negation.match(message)).hasMatch()) {
        r->kind = RunReport::Kind::Overflow;
        // -x written as the subtraction it is, so one text serves both.
        r->left = QStringLiteral("0");
        r->op = QStringLiteral("-");
        r->right = u'(' + g.captured(1) + u')';
        r->type = g.captured(2);
    } else if ((g = nullArgument.match(message)).hasMatch()) {
        r->kind = RunReport::Kind::LibraryNull;
        r->argument = g.captured(1).toInt();
    } else if (nullUse.match(message).hasMatch()) {
        r->kind = RunReport::Kind::NullPointer;
    } else if ((g = division.match(message)).hasMatch()) {
        r->kind = RunReport::Kind::Overflow;
        r->left = g.captured(1);
        r->op = QStringLiteral("/");
        r->right = g.captured(2);
        r->type = g.captured(3);
    } else if (message.startsWith(QLatin1String("shift exponent"))
               || message.startsWith(QLatin1String("left shift"))) {
        r->kind = RunReport::Kind::Shift;
    } else if ((g = vla.match(message)).hasMatch()) {
        r->kind = RunReport::Kind::VlaBound;
        r->value = g.captured(1);
    } else if ((g = invalid.match(message)).hasMatch()) {
        r->kind = RunReport::Kind::InvalidValue;
        r->value = g.captured(1);
        r->type = g.captured(2) == QLatin1String("_Bool") ? QStringLiteral("bool") : g.captured(2);
    } else if (message.contains(QLatin1String("misaligned address"))) {
        r->kind = RunReport::Kind::Misaligned;
    } else if (message.startsWith(QLatin1String("pointer index expression"))
               || message.startsWith(QLatin1String("applying "))) {
        r->kind = RunReport::Kind::PointerOverflow;
    } else if (message.startsWith(QLatin1String("execution reached"))) {
        r->kind = RunReport::Kind::Unreachable;
    } else if (message.contains(QLatin1String("outside the range of representable values"))) {
        r->kind = RunReport::Kind::FloatCast;
    } else if (message.contains(QLatin1String("with insufficient space for an object"))) {
        r->kind = RunReport::Kind::ObjectSize;
    } else {
        r->kind = RunReport::Kind::Other;
    }
}

} // namespace

RunReport RunReport::parse(const QString &text, const QString &sourceName)
{
    RunReport r;
    static const QRegularExpression undefined(
        QStringLiteral("^(\\S+):(\\d+):(\\d+): runtime error: (.*)$"));
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.contains(QLatin1String("ERROR: AddressSanitizer: "))) {
            QStringList trimmed;
            for (const QString &l : lines)
                trimmed << (l.endsWith(u'\r') ? l.chopped(1) : l);
            parseCheckerBlock(trimmed, i, sourceName, &r);
            return r;
        }
        const QRegularExpressionMatch m = undefined.match(line);
        if (m.hasMatch()) {
            parseUndefinedLine(m, lines, i, sourceName, &r);
            return r;
        }
    }
    return r;
}
