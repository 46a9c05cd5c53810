#include "csource/sourceplace.h"

#include "csource/sourceposition.h"

#include <QList>

namespace {

enum class Kind { Name, Number, String, Char, Punct };

struct Token
{
    Kind kind;
    qsizetype start; // index in the line
    QString text;
};

// How far back a place looks for the token before it, in lines.
const int kLookBack = 50;

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The tokens of one line of C, given whether a comment is open at its start (updated for the
// next line). Good enough for finding neighbours, not for compiling.
QList<Token> tokens(QStringView line, bool *inComment)
{
    static const QStringList kLong = {"<<=", ">>=", "...", "==", "!=", "<=", ">=", "&&", "||",
                                      "++",  "--",  "->",  "+=", "-=", "*=", "/=", "%=", "&=",
                                      "|=",  "^=",  "<<",  ">>"};
    QList<Token> out;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        if (*inComment) {
            const qsizetype end = line.indexOf(u"*/", i);
            if (end < 0)
                return out;
            i = end + 2;
            *inComment = false;
            continue;
        }
        const QChar c = line[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const QStringView rest = line.mid(i);
        if (rest.startsWith(u"//"))
            return out;
        if (rest.startsWith(u"/*")) {
            *inComment = true;
            i += 2;
            continue;
        }
        const qsizetype start = i;
        Kind kind = Kind::Punct;
        if (c == u'"' || c == u'\'') {
            kind = c == u'"' ? Kind::String : Kind::Char;
            for (++i; i < n && line[i] != c; ++i)
                if (line[i] == u'\\')
                    ++i;
            i = qMin(i + 1, n);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && line[i + 1].isDigit())) {
            kind = Kind::Number;
            while (i < n && (isNameChar(line[i]) || line[i] == u'.'))
                ++i;
        } else if (isNameChar(c)) {
            kind = Kind::Name;
            while (i < n && isNameChar(line[i]))
                ++i;
        } else {
            qsizetype length = 1;
            for (const QString &p : kLong)
                if (rest.startsWith(p)) {
                    length = p.size();
                    break;
                }
            i += length;
        }
        out.append({kind, start, line.mid(start, i - start).toString()});
    }
    return out;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::String: return QStringLiteral("字符串");
    case Kind::Char: return QStringLiteral("字符");
    case Kind::Name: return QStringLiteral("名字");
    case Kind::Number: return QStringLiteral("数");
    case Kind::Punct: break;
    }
    return QStringLiteral("符号");
}

QString fact(const QString &name, QString value)
{
    return u'\t' + name + u'=' + value.replace(u'\t', u' ');
}

} // namespace

QString SourcePlace::facts(const QStringList &lines, const SourcePosition &at)
{
    if (at.line < 1 || at.line > lines.size())
        return {};
    // Only the lines just above are read, so a flood of messages on a long file stays cheap; a
    // comment opened further up and still open there is the price.
    const int first = qMax(0, at.line - 1 - kLookBack);
    bool inComment = false;
    QList<QList<Token>> near;
    for (int l = first; l < at.line; ++l)
        near.append(tokens(lines.at(l), &inComment));
    const QList<Token> &here = near.last();
    const QString &text = lines.at(at.line - 1);
    const qsizetype index = at.column <= 0 ? text.size()
        : (at.screenColumns ? SourcePosition::characterColumn(text, at.column) : at.column) - 1;

    QString out;
    qsizetype next = 0; // the first token at or after the place
    while (next < here.size() && here.at(next).start < index)
        ++next;
    for (int l = near.size() - 1, taken = 0; l >= 0 && !taken; --l) {
        const QList<Token> &row = near.at(l);
        const qsizetype last = l == near.size() - 1 ? next - 1 : row.size() - 1;
        if (last < 0)
            continue;
        out += fact(QStringLiteral("前"), row.at(last).text)
            + fact(QStringLiteral("前类"), kindName(row.at(last).kind))
            + fact(QStringLiteral("前行"), QString::number(first + l + 1));
        taken = 1;
    }
    if (next < here.size())
        out += fact(QStringLiteral("后"), here.at(next).text);

    if (!here.isEmpty())
        out += fact(QStringLiteral("行首"), here.first().text);
    int open = 0;
    int semicolons = 0; // inside brackets: a for header, or a ";" put too early
    QList<qsizetype> calls; // the "(" still open before the place, by token index
    for (qsizetype t = 0; t < here.size(); ++t) {
        const QString &tok = here.at(t).text;
        if (tok == u";" && open > 0)
            ++semicolons;
        if (tok == u"(") {
            ++open;
            if (t < next)
                calls.append(t);
        } else if (tok == u")") {
            --open;
            if (t < next && !calls.isEmpty())
                calls.removeLast();
        }
    }
    out += fact(QStringLiteral("括号"), QString::number(open))
        + fact(QStringLiteral("括号内分号"), QString::number(semicolons));

    // The innermost call around the place, with its arguments as written on this line.
    for (qsizetype c = calls.size() - 1; c >= 0; --c) {
        const qsizetype paren = calls.at(c);
        if (paren == 0 || here.at(paren - 1).kind != Kind::Name)
            continue;
        out += fact(QStringLiteral("函数"), here.at(paren - 1).text);
        int depth = 0;
        int number = 1;
        qsizetype from = here.at(paren).start + 1;
        for (qsizetype t = paren + 1; t < here.size(); ++t) {
            const QString &tok = here.at(t).text;
            const bool ends = depth == 0 && (tok == u"," || tok == u")");
            if (ends) {
                out += fact(QStringLiteral("参数%1").arg(number++),
                            text.mid(from, here.at(t).start - from).trimmed());
                from = here.at(t).start + 1;
                if (tok == u")")
                    break;
            } else if (tok == u"(" || tok == u"[") {
                ++depth;
            } else if (tok == u")" || tok == u"]") {
                --depth;
            }
        }
        break;
    }
    return out;
}
