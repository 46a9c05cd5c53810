#include "platform/paths.h"

#include <QDir>

namespace Paths {

QString appDir(const QString &exeFolder)
{
    QString dir = QDir::fromNativeSeparators(exeFolder);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString binDir(const QString &exeFolder)
{
    return appDir(exeFolder) + QStringLiteral("bin/");
}

QString functionDir(const QString &exeFolder)
{
    return appDir(exeFolder) + QStringLiteral("function/");
}

} // namespace Paths
