#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace TextFile {

namespace {
constexpr const char *kEncoding = "GB18030";
} // namespace

QString decode(const QByteArray &bytes)
{
    // A line end after the last byte makes a character cut off at the end show as U+FFFD
    // instead of staying behind, unseen, in the decoder's state.
    QStringDecoder decoder(kEncoding);
    QString text = decoder.decode(bytes + '\n');
    text.chop(1);
    return text;
}

QByteArray encode(const QString &text)
{
    QString crlf;
    crlf.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            crlf += u"\r\n";
        } else if (c == u'\n') {
            crlf += u"\r\n";
        } else {
            crlf += c;
        }
    }
    QStringEncoder encoder(kEncoding);
    return encoder.encode(crlf);
}

bool readText(const QString &path, QString *text)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    *text = decode(bytes);
    return true;
}

QStringList splitLines(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the end of the last line, or an empty file
    return lines;
}

bool readLines(const QString &path, QStringList *lines)
{
    QString text;
    if (!readText(path, &text))
        return false;
    *lines = splitLines(text);
    return true;
}

bool writeText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    // Unbuffered, so a write that fails (a full disk) is seen here; a failure while flushing
    // a buffer at commit would go unnoticed and the short copy would replace the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = encode(text);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace TextFile
