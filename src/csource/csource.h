#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The one reader of C text: where code lies outside strings, character constants and comments,
// and the tokens it holds. Line by line, so callers can keep the one state that crosses lines
// (an open comment). Good enough for finding neighbours and names, not for compiling.
namespace CSource {

enum State : quint8 { Code, Comment };

// Walks one line: code(i) for each character i that lies in code, literal(start, end) for each
// string literal or character constant [start, end); returns the state at the line's end. An
// unclosed literal ends with its line.
template <class OnCode, class OnLiteral>
State scan(QStringView line, State state, OnCode &&code, OnLiteral &&literal)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        if (state == Comment) {
            const qsizetype end = line.indexOf(u"*/", i);
            if (end < 0)
                return Comment;
            i = end + 2;
            state = CSource::Code;
            continue;
        }
        const QChar c = line[i];
        const QChar next = i + 1 < n ? line[i + 1] : QChar();
        if (c == u'/' && next == u'*') {
            state = Comment;
            i += 2;
        } else if (c == u'/' && next == u'/') {
            return CSource::Code;
        } else if (c == u'"' || c == u'\'') {
            const qsizetype start = i;
            for (++i; i < n && line[i] != c; ++i)
                if (line[i] == u'\\')
                    ++i;
            i = qMin(i + 1, n);
            literal(start, i);
        } else {
            code(i);
            ++i;
        }
    }
    return state;
}

// Calls code(i) for each character i of the line that lies in code.
template <class OnCode>
State scanLine(QStringView line, State state, OnCode &&code)
{
    return scan(line, state, code, [](qsizetype, qsizetype) {});
}

struct Token
{
    enum Kind : quint8 { Name, Number, String, Char, Punct };
    Kind kind;
    int line;         // as given to tokens(), from 1 by convention
    qsizetype column; // where it starts in its line, counting characters from 0
    QString text;     // a string or character constant with its quotes
};

// The tokens of one line, given the state at its start (updated for the next line). Names are
// letters, digits and "_"; a number runs on through letters, digits and "."; the two- and
// three-character operators are one token each.
QList<Token> tokens(QStringView line, State *state, int lineNumber = 0);

bool isNameChar(QChar c);

} // namespace CSource
