#pragma once

#include "tunnel_protocol/tunnel_request.h"
#include "tunnel_service/caller_rules.h"
#include "tunnel_service/service_folder.h"
#include "tunnel_service/wfp_kill_switch.h"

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
// The kill switch is the service's own: filters in the Windows Filtering
// Platform (WfpKillSwitch), put in before WireGuard's tunnel service starts
// and swapped in one transaction once the tunnel's adapter exists, held
// while WireGuard's service is stopped and started again, and reported as
// holding only while the engine lists them. Where the engine cannot be used,
// a guarded up fails with the reason and the status never says it holds.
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
    tunnel::Reply killSwitch(const std::string &name, bool on);
    tunnel::Reply change(const std::string &name, const tunnel::AddressPort &agent);
    // WireGuard's tunnel service stopped and removed; the record stays.
    Result<void, std::string> stopTunnel(const std::string &name);
    // stopTunnel, then the record and the owner go too.
    Result<void, std::string> takeDown(const std::string &name);
    // The filters for these inputs, in place of ours; then they are what holds.
    Result<void, std::string> guard(const wfprules::Inputs &inputs);
    // Whatever held before a command that failed, or nothing when nothing did.
    void fallBack(const std::optional<wfprules::Inputs> &held);
    void unguard();
    bool holding();
    std::optional<wfprules::Inputs> guardNow();
    void writeRecord(const std::string &name);
    std::optional<std::string> owner();
    void setOwner(std::optional<std::string> owner);
    tunnel::Reply failed(std::string text);
    tunnel::Reply refused(std::string text);

    servicefolder::Folder &m_folder;
    std::mutex m_commands;
    std::mutex m_recordLock;
    std::optional<std::string> m_owner; // the account that raised the tunnel, while it is ours
    std::vector<tunnel::AddressPort> m_endpoints; // the tunnel's endpoints, pinned at its up
    std::mutex m_guardLock; // the filters and m_guard: the status reads them beside a command
    std::optional<WfpKillSwitch> m_firewall;
    std::string m_firewallUnavailable;      // why not, when there is no engine
    std::optional<wfprules::Inputs> m_guard; // what our filters hold for, while they do
};

} // namespace servicecommands
