#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file; empty when it cannot be read.
QByteArray readBytes(const QString &path);

// Writes the file whole, making its folder first, and adds the given permissions. False when
// any of it failed, a short write included.
bool writeBytes(const QString &path, const QByteArray &bytes, QFile::Permissions extra = {});
