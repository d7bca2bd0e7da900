#pragma once

#include <QFile>
#include <QString>

// Files and folders only their owner may read or write. On Linux the mode
// bits say so (0600, 0700). On Windows the client's files live in the
// user's profile, whose access list already admits only the user, SYSTEM
// and administrators; Qt's mode bits there only toggle the read-only
// attribute, so nothing is changed.
namespace owneronly {

inline void restrictFile(QFileDevice &file)
{
#ifndef Q_OS_WIN
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
    Q_UNUSED(file);
#endif
}

inline void restrictFolder(const QString &path)
{
#ifndef Q_OS_WIN
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#else
    Q_UNUSED(path);
#endif
}

} // namespace owneronly
