/*
 * Chooses the socket path for the single running client and checks a connection's other end by the
 * user id the kernel reports for it. The runtime folder is used only if it passes the ownership
 * and mode test.
 */
#include "core/instance_address.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace instanceaddress {

namespace {

// The user's own folder, which nobody else may enter.
bool privateToThisUser(const QString &folder)
{
    struct stat info {};
    // Any group or other bit disqualifies the folder: 0700 passes, while 0750 leaves 0050 under
    // the mask and fails.
    return !folder.isEmpty() && ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

QString forThisUser(const QString &fallbackFolder)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (privateToThisUser(runtime))
        return runtime + QStringLiteral("/brontavia-instance");
    QDir().mkpath(fallbackFolder);
    QFile::setPermissions(fallbackFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir(fallbackFolder).filePath(QStringLiteral("instance"));
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    // Credentials come from the kernel, not from anything the peer sends; a failed query counts as
    // another user.
    ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}

bool clientIsThisUser(const QLocalSocket &socket)
{
    // SO_PEERCRED names the other end, whichever end this is.
    return peerIsThisUser(socket);
}

} // namespace instanceaddress
