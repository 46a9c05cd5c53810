#include "support/files.h"

#include <QDir>
#include <QFileInfo>

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes, QFile::Permissions extra)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A full disk may take the bytes into the buffer and fail only at the flush.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    f.close();
    return !extra || f.setPermissions(f.permissions() | extra);
}
