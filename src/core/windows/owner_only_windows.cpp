#include "core/owner_only.h"

// The profile's access list already keeps these files to their user.
namespace owneronly {

void restrictFile(QFileDevice &) {}

bool openFile(QFile &file, QIODevice::OpenMode mode)
{
    return file.open(mode);
}

void restrictFolder(const QString &) {}

} // namespace owneronly
