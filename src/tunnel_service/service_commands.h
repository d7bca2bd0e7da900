#pragma once

#include "tunnel_protocol/tunnel_request.h"

#include <string>

// The service's side of each request, as the Linux helper's on the other
// platform. It raises a tunnel only through WireGuard for Windows
// ("wireguard.exe /installtunnelservice" on a file in the service's own
// folder, removed once the tunnel runs; the tunnel starts only when asked,
// never at boot without the window), takes down only a tunnel it recorded
// as raised, and answers the status from the service control manager.
//
// The kill switch: WireGuard for Windows itself blocks everything outside a
// tunnel whose peer routes all traffic; the service adds no rules of its
// own, so it accepts the flag and the switch commands for a tunnel it
// raised and reports "killSwitch": false.
namespace servicecommands {

// folder is the service's own, as servicefolder::open() answered it.
tunnel::Reply run(const std::wstring &folder, const tunnel::Request &request);

} // namespace servicecommands
