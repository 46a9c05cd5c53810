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
    QStringEncoder encoder(kEncoding);
    // No character takes more than 4 bytes; line breaks take 2 for the 1 they replace at most.
    QByteArray bytes(text.size() * 4, Qt::Uninitialized);
    char *out = bytes.data();
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    qsizetype from = 0;
    static const QChar replacement(QChar::ReplacementCharacter);
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            // A lone surrogate has no encoding of its own: it is written as U+FFFD, never as
            // the converter's control byte.
            out = encoder.appendToBuffer(out, QStringView(chars + from, i - from));
            out = encoder.appendToBuffer(out, QStringView(&replacement, 1));
            from = i + 1;
            continue;
        }
        // The editor's block separators, and a Shift+Enter line separator, end lines too.
        if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator && c != QChar::LineSeparator)
            continue;
        out = encoder.appendToBuffer(out, QStringView(chars + from, i - from));
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        *out++ = '\r';
        *out++ = '\n';
        from = i + 1;
    }
    out = encoder.appendToBuffer(out, QStringView(chars + from, size - from));
    bytes.truncate(out - bytes.constData());
    return bytes;
}

bool readBytes(const QString &path, QByteArray *bytes, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QFileInfo::exists(path) ? QStringLiteral("不是普通文件")
                                            : QStringLiteral("文件不存在"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return true;
}

bool readText(const QString &path, QString *text, QString *error)
{
    QByteArray bytes;
    if (!readBytes(path, &bytes, error))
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

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    auto fail = [&file, error] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    // Unbuffered, so a write that fails (a full disk) is seen here; a failure while flushing
    // a buffer at commit would go unnoticed and the short copy would replace the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    if (file.write(bytes) != bytes.size())
        return fail();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeText(const QString &path, const QString &text, QString *error)
{
    return writeBytes(path, encode(text), error);
}

} // namespace TextFile
