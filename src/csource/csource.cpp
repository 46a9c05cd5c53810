#include "csource/csource.h"

#include <QStringList>

bool CSource::isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QList<CSource::Token> CSource::tokens(QStringView line, State *state, int lineNumber)
{
    static const QStringList kLong = {"<<=", ">>=", "...", "==", "!=", "<=", ">=", "&&", "||",
                                      "++",  "--",  "->",  "+=", "-=", "*=", "/=", "%=", "&=",
                                      "|=",  "^=",  "<<",  ">>"};
    QList<Token> out;
    const qsizetype n = line.size();
    qsizetype past = 0; // code before this belongs to a token already taken
    auto add = [&](Token::Kind kind, qsizetype start, qsizetype end) {
        out.append({kind, lineNumber, start, line.mid(start, end - start).toString()});
    };
    *state = scan(
        line, *state,
        [&](qsizetype i) {
            const QChar c = line[i];
            if (i < past || c.isSpace())
                return;
            // No name, number or operator runs into a comment or a literal: none holds a
            // quote, and "/" before "/" or "*" opened a comment before reaching here.
            qsizetype end = i + 1;
            Token::Kind kind = Token::Punct;
            if (c.isDigit() || (c == u'.' && i + 1 < n && line[i + 1].isDigit())) {
                kind = Token::Number;
                while (end < n && (isNameChar(line[end]) || line[end] == u'.'))
                    ++end;
            } else if (isNameChar(c)) {
                kind = Token::Name;
                while (end < n && isNameChar(line[end]))
                    ++end;
            } else {
                const QStringView rest = line.mid(i);
                for (const QString &p : kLong)
                    if (rest.startsWith(p)) {
                        end = i + p.size();
                        break;
                    }
            }
            past = end;
            add(kind, i, end);
        },
        [&](qsizetype start, qsizetype end) {
            add(line[start] == u'"' ? Token::String : Token::Char, start, end);
        });
    return out;
}
