#include "support/programfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
        // The copy is the test's to change, whatever the checkout's modes.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return true;
}

} // namespace

ProgramFolder::ProgramFolder(const QString &pathTemplate)
    : m_dir(pathTemplate.isEmpty() ? QDir::tempPath() + QStringLiteral("/wrenpad-XXXXXX")
                                   : pathTemplate)
{
    m_valid = m_dir.isValid() && copyTree(shipped(QStringLiteral("bin")), path() + "/bin")
        && copyTree(shipped(QStringLiteral("function")), path() + "/function");
    if (!m_valid)
        qWarning("could not lay out a program folder in %s", qPrintable(path()));
}

QString ProgramFolder::shipped(const QString &sub)
{
    return QStringLiteral(WRENPAD_DIST_DIR "/") + sub;
}
