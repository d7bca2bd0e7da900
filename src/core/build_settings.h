#pragma once

#include <QString>

// Values fixed when the client is built (see cmake/BuildSettings.cmake).
// Tests may point the client at a server they started themselves; nothing
// in the shipped program calls the override functions.
namespace settings {

QString serviceBaseUrl();
QString publicIpUrl();
QString vpsAgentToken();
// The program's version, as the project sets it.
QString version();

// Multiplies every request time-out; 1.0 in the program. Tests shrink it so
// that a 30-second time-out can be exercised in a fraction of a second.
double timeoutScale();

void overrideServiceBaseUrlForTesting(const QString &url);
void overridePublicIpUrlForTesting(const QString &url);
void overrideTimeoutScaleForTesting(double scale);

} // namespace settings
