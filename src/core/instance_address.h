#pragma once

#include <QString>

class QLocalSocket;

// Where the one running client of a user listens for a later start, and
// whether what answers there is the user's own. Each platform's half is in
// its folder.
namespace instanceaddress {

// A name no other user can take first:
// - Linux: a socket in the user's runtime folder (XDG_RUNTIME_DIR, when the
//   user owns it and nobody else may enter it), else in fallbackFolder,
//   which holds the user's own files;
// - Windows: a pipe named for the user's security identifier (the pipe's
//   access list admits only the user).
QString forThisUser(const QString &fallbackFolder);

// True when the process at the other end of a connected socket runs as
// this user: peerIsThisUser for the listener a socket reached,
// clientIsThisUser for a socket the listener took in.
bool peerIsThisUser(const QLocalSocket &socket);
bool clientIsThisUser(const QLocalSocket &socket);

} // namespace instanceaddress
