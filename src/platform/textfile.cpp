#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <vector>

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
    // GB18030 keeps ASCII as it is and encodes every other character on its own, so each
    // distinct character goes through the converter once: large files save quickly.
    QStringEncoder encoder(kEncoding);
    struct Code
    {
        char bytes[4];
        quint8 length; // 0: not yet known
    };
    std::vector<Code> known(0x10000, Code{});
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    QByteArray bytes(size * 4, Qt::Uninitialized); // no character takes more than 4 bytes
    char *out = bytes.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        // Shift+Enter puts in a line separator, shown as a line break: it is written as one.
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator
            || c == QChar::LineSeparator) {
            if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
                ++i;
            *out++ = '\r';
            *out++ = '\n';
        } else if (c < 0x80) {
            *out++ = char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            out = encoder.appendToBuffer(out, QStringView(chars + i, 2));
            ++i;
        } else {
            Code &code = known[c];
            if (code.length == 0) {
                // A lone surrogate has no encoding of its own: it shows as U+FFFD.
                const QChar one(QChar::isSurrogate(c) ? char16_t(QChar::ReplacementCharacter) : c);
                code.length = quint8(encoder.appendToBuffer(code.bytes, QStringView(&one, 1))
                                     - code.bytes);
            }
            // All four bytes fit (no character takes more), so the copy is a single store.
            std::memcpy(out, code.bytes, sizeof code.bytes);
            out += code.length;
        }
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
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
