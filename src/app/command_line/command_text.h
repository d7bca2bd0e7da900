#pragma once

#include "core/json.h"

#include <QString>

// What the command line prints for people, in the client's language: the
// help, the status, the locations and every sentence it ends with.
namespace commandtext {

QString help();
QString status(const Json &status);
QString locations(const Json &locations);

QString connected(const Json &status);
QString disconnected(bool wasConnected);
QString connectFailed(const Json &status);
QString disconnectFailed();
QString notSignedIn();
QString noSuchLocation(const QString &location);
QString noDisplay();
QString clientDidNotStart(int seconds, const QString &logFile);
QString anotherUsersClient(const QString &address);
QString noAnswer(int seconds);
QString unknownCommand(const QString &command);
QString wrongArguments();

} // namespace commandtext
