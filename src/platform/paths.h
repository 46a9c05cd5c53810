#pragma once

#include <QString>

// The program's folders, derived afresh at each use from the folder of its executable.
namespace Paths {

// The folder with exactly one trailing separator; a root folder stays a single "/".
QString appDir(const QString &exeFolder);
QString binDir(const QString &exeFolder);
QString functionDir(const QString &exeFolder);

} // namespace Paths
