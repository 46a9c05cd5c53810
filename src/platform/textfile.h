#pragma once

#include <QString>
#include <QStringList>

// Text files of the program and its users: GBK on disk, read and written through GB18030
// (its superset), so a character outside GBK survives instead of becoming "?".
namespace TextFile {

// Decodes GB18030 bytes; undecodable bytes become U+FFFD, never dropped.
QString decode(const QByteArray &bytes);

// Encodes as GB18030 with every line break (CR LF, lone CR, lone LF, the editor's paragraph and
// line separators) written as CR LF.
QByteArray encode(const QString &text);

// The whole file decoded, line breaks as read. False when it is not a readable regular file.
bool readText(const QString &path, QString *text);

// The file's lines without their ends; CR LF, a lone CR and a lone LF each end a line.
// A final line end does not start another line. False when the file cannot be read.
bool readLines(const QString &path, QStringList *lines);

// Splits text into lines by the same rule as readLines.
QStringList splitLines(const QString &text);

// Writes atomically: a failed write leaves any old file whole.
bool writeText(const QString &path, const QString &text);

} // namespace TextFile
