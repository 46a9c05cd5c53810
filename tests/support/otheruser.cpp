#include "support/otheruser.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
constexpr int kNobody = 65534;
}

AsAnotherUser::AsAnotherUser(const QStringList &handOver)
{
#ifdef Q_OS_UNIX
    if (::geteuid() != 0)
        return;
    for (const QString &path : handOver)
        if (::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0)
            return;
    // The group first: once the user is dropped, changing it is no longer allowed.
    m_switched = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    if (!m_switched)
        (void)::setegid(0);
#else
    Q_UNUSED(handOver);
#endif
}

AsAnotherUser::~AsAnotherUser()
{
#ifdef Q_OS_UNIX
    if (m_switched) {
        (void)::seteuid(0);
        (void)::setegid(0);
    }
#endif
}

bool AsAnotherUser::ok() const
{
#ifdef Q_OS_UNIX
    return ::geteuid() != 0;
#else
    return true;
#endif
}
