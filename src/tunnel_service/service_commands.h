#pragma once

#include "tunnel_protocol/tunnel_request.h"
#include "tunnel_service/caller_rules.h"
#include "tunnel_service/service_folder.h"

#include <mutex>
#include <optional>
#include <string>

// The service's side of each request, as the Linux helper's on the other
// platform. It raises the one tunnel "Brontavia" only through WireGuard for
// Windows ("wireguard.exe /installtunnelservice" on an encrypted file in the
// service's own folder, removed once the tunnel runs; the tunnel starts only
// when asked, never at boot without the window), records the account that
// raised it, and takes it down, cleans up after it or switches its kill
// switch only for that account or an administrator.
//
// The kill switch: WireGuard for Windows itself blocks everything outside a
// tunnel whose peer routes all traffic; the service adds no rules of its
// own, so it accepts the flag and the switch commands from the tunnel's
// owner and reports "killSwitch": false.
namespace servicecommands {

class TunnelKeeper
{
public:
    // Reads the record of a tunnel raised before the service last stopped.
    explicit TunnelKeeper(servicefolder::Folder &folder);

    // One request of an authorised caller. Commands that change the tunnel
    // run one at a time; the status is answered beside them.
    tunnel::Reply run(const tunnel::Request &request, const callerrules::Caller &caller);

    // For the uninstaller: takes down the tunnel the service raised, if any.
    void takeDownWhatWasRaised();

private:
    tunnel::Reply up(const tunnel::Request &request, const callerrules::Caller &caller);
    tunnel::Reply down(const std::string &name, bool cleanup);
    tunnel::Reply status(const std::string &name, const callerrules::Caller &caller);
    Result<void, std::string> takeDown(const std::string &name);
    std::optional<std::string> owner();
    void setOwner(std::optional<std::string> owner);
    tunnel::Reply failed(std::string text);
    tunnel::Reply refused(std::string text);

    servicefolder::Folder &m_folder;
    std::mutex m_commands;
    std::mutex m_recordLock;
    std::optional<std::string> m_owner; // the account that raised the tunnel, while it is ours
};

} // namespace servicecommands
