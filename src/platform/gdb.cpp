#include "platform/gdb.h"

#include <QStandardPaths>

QString Gdb::find()
{
    return QStandardPaths::findExecutable(QStringLiteral("gdb"));
}

QStringList Gdb::baseArguments()
{
    return {QStringLiteral("-nx"), QStringLiteral("-iex"),
            QStringLiteral("set debuginfod enabled off")};
}
