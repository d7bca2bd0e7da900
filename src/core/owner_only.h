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

// Opens the file, created owner-only from the start when it is new; an
// existing file is made owner-only too.
inline bool openFile(QFile &file, QIODevice::OpenMode mode)
{
#ifndef Q_OS_WIN
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    restrictFile(file);
    return true;
#else
    return file.open(mode);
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
