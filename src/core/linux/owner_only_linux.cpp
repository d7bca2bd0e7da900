/*
 * Limits files and folders to their owner through permission bits.
 */
#include "core/owner_only.h"

namespace owneronly {

void restrictFile(QFileDevice &file)
{
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool openFile(QFile &file, QIODevice::OpenMode mode)
{
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // The permissions given to open() apply only to a file it creates; this narrows one that
    // already existed.
    restrictFile(file);
    return true;
}

void restrictFolder(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace owneronly
