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

// The file's bytes. False, with the system's reason in error, when it is not a readable
// regular file.
bool readBytes(const QString &path, QByteArray *bytes, QString *error = nullptr);

// The whole file decoded, line breaks as read. False as readBytes.
bool readText(const QString &path, QString *text, QString *error = nullptr);

// The file's lines without their ends; CR LF, a lone CR and a lone LF each end a line.
// A final line end does not start another line. False when the file cannot be read.
bool readLines(const QString &path, QStringList *lines);

// Splits text into lines by the same rule as readLines.
QStringList splitLines(const QString &text);

// Writes atomically: a failed write leaves any old file whole and gives the reason in error.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);
bool writeText(const QString &path, const QString &text, QString *error = nullptr);

} // namespace TextFile
