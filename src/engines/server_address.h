#pragma once

#include <QString>

// A VPN host's domain from the catalogue ends up in URLs, in a file and in a
// process's arguments, so only these forms are accepted:
//   host | http://host | https://host, each optionally followed by ":5000",
// where host is a DNS name, an IPv4 address or a bracketed IPv6 address.
bool isAcceptableServerDomain(const QString &domain);
