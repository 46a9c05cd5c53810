#pragma once

#include <QStringView>

// Where C code lies in a line of source: outside string literals, character constants and
// comments. Line by line, so callers can keep the one state that crosses lines (a comment).
namespace CSource {

enum State : quint8 { Code, Comment };

// Calls code(i) for each character i of the line that lies in code, and returns the state at
// the line's end. An unclosed string or character constant ends with its line.
template <class Code>
State scanLine(QStringView line, State state, Code &&code)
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
            for (++i; i < n && line[i] != c; ++i)
                if (line[i] == u'\\')
                    ++i;
            ++i;
        } else {
            code(i);
            ++i;
        }
    }
    return state;
}

} // namespace CSource
