#pragma once

#include <QFile>
#include <QString>

// Files and folders only their owner may read or write. On Linux the mode
// bits say so (0600, 0700). On Windows the client's files live in the
// user's profile, whose access list already admits only the user, SYSTEM
// and administrators; Qt's mode bits there only toggle the read-only
// attribute, so nothing is changed. Each platform's half is in its folder.
namespace owneronly {

void restrictFile(QFileDevice &file);

// Opens the file, created owner-only from the start when it is new; an
// existing file is made owner-only too.
bool openFile(QFile &file, QIODevice::OpenMode mode);

void restrictFolder(const QString &path);

} // namespace owneronly
