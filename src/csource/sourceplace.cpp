#include "csource/sourceplace.h"

#include "csource/csource.h"
#include "csource/sourceposition.h"

#include <QList>

namespace {

using CSource::Token;
using Kind = CSource::Token::Kind;

// How far back a place looks for the token before it, in lines.
const int kLookBack = 50;

QString kindName(Kind kind)
{
    switch (kind) {
    case Token::String: return QStringLiteral("字符串");
    case Token::Char: return QStringLiteral("字符");
    case Token::Name: return QStringLiteral("名字");
    case Token::Number: return QStringLiteral("数");
    case Token::Punct: break;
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
    CSource::State state = CSource::Code;
    QList<QList<Token>> near;
    for (int l = first; l < at.line; ++l)
        near.append(CSource::tokens(lines.at(l), &state, l + 1));
    const QList<Token> &here = near.last();
    const QString &text = lines.at(at.line - 1);
    const qsizetype index = at.column <= 0 ? text.size()
        : (at.screenColumns ? SourcePosition::characterColumn(text, at.column) : at.column) - 1;

    QString out;
    qsizetype next = 0; // the first token at or after the place
    while (next < here.size() && here.at(next).column < index)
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
        if (paren == 0 || here.at(paren - 1).kind != Token::Name)
            continue;
        out += fact(QStringLiteral("函数"), here.at(paren - 1).text);
        int depth = 0;
        int number = 1;
        qsizetype from = here.at(paren).column + 1;
        for (qsizetype t = paren + 1; t < here.size(); ++t) {
            const QString &tok = here.at(t).text;
            const bool ends = depth == 0 && (tok == u"," || tok == u")");
            if (ends) {
                out += fact(QStringLiteral("参数%1").arg(number++),
                            text.mid(from, here.at(t).column - from).trimmed());
                from = here.at(t).column + 1;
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
