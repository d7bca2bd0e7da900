#pragma once

#include "core/result.h"
#include "service/problem.h"
#include "service/service_urls.h"
#include "service/tunnel_record.h"
#include "tunnel_protocol/tunnel_request.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the tunnel service's one policy (tunnel_policy.h) asks of the system
// it runs on. Each platform implements it once: linux/linux_host (wg-quick,
// nftables, the root-only run folder) and windows/windows_host (WireGuard
// for Windows, the Windows Filtering Platform, the service's own Data
// folder). The tests drive the policy through a recording host of their own.
//
// A host decides nothing: it does what it is told and says what it finds.
namespace service {

using ServiceAddress = serviceurls::Address;

class Host
{
public:
    virtual ~Host() = default;

    // How the refusals name this service: "brontavia-tunnel", "the Brontavia service".
    virtual std::string serviceName() const = 0;

    // Commands that change the system run one at a time, whoever runs them.
    virtual void lockCommands() = 0;
    virtual void unlockCommands() = 0;

    // The record of what the service raised (tunnel_record.h), kept where
    // only the service can read or change it. Nothing when there is none.
    virtual std::optional<std::string> readRecord(const std::string &name) = 0;
    virtual Done writeRecord(const std::string &name, const std::string &text) = 0;
    virtual void removeRecord(const std::string &name) = 0;

    // The configuration as this platform's WireGuard may be raised from:
    // the shared allow-list and what this platform's reader would get wrong;
    // in its one spelling, or a badConfiguration problem.
    virtual Result<std::string, Problem> checkConfiguration(const std::string &config) = 0;
    // The first address a name resolves to, within a time limit; nothing
    // when it does not resolve in time.
    virtual std::optional<std::string> resolve(const std::string &host) = 0;
    // Whether the programs that raise a tunnel are there (wireguardMissing).
    virtual Done wireguardReady() = 0;

    // The interface of that name as the system shows it now.
    virtual tunnel::Link link(const std::string &name) = 0;
    // Its identity: the index and link kind on Linux (which tell our
    // interface from another program's that took the name); on Windows the
    // tunnel service is WireGuard's own, told by its name alone (no index).
    virtual std::optional<LinkIdentity> identify(const std::string &name) = 0;
    // Whether a link of this kind can be a tunnel of ours.
    virtual bool tunnelKind(const std::string &kind) = 0;

    // Raises the tunnel from the checked configuration, kept only where the
    // service alone can read it, and waits until it runs or has failed.
    virtual Done raise(const std::string &name, const std::string &config) = 0;
    // Takes the tunnel down and removes its configuration; fails when the
    // interface is still there after. stillOurs is asked again right before
    // the interface itself is removed, as taking it down takes a while.
    virtual Done stop(const std::string &name, const std::function<bool(const LinkIdentity &)> &stillOurs) = 0;
    // What a crash can leave of a tunnel besides its interface (wg-quick's
    // routing rules and DNS entries); nothing where there is nothing.
    virtual void removeLeftovers(const std::string &name, const TunnelRecord &record) = 0;
    // How the firewall tells the running tunnel's own packets, and the
    // endpoints WireGuard reports; a problem says why it cannot be read.
    virtual Result<TunnelTraffic, Problem> traffic(const std::string &name) = 0;
    // The tunnel's last handshake; nothing when it cannot be read.
    virtual std::optional<tunnel::HandshakeAge> handshake(const std::string &name) = 0;

    // The kill switch's rules (firewallUnavailable when they cannot be held
    // here at all).
    virtual Done firewallAvailable() = 0;
    // Our rules become exactly these, in one transaction: the old ones are
    // never gone before the new ones are in.
    virtual Done installRules(const std::string &name, const Rules &rules) = 0;
    virtual Done clearRules(const std::string &name) = 0;
    // Whether the rules last installed are in place, unchanged.
    virtual bool rulesHold(const std::string &name) = 0;
    // What the tunnel's own set-up put in the firewall (wg-quick's tables
    // for a full tunnel on Linux), put back when someone removed it; what it
    // put back, for the log, or nothing.
    virtual std::optional<std::string> keepTunnelFirewall(const std::string &) { return std::nullopt; }

    // Apps outside the VPN: the sockets that pass the rules as the system
    // shows them now (none where the platform cannot tell apps apart).
    virtual std::vector<OutsideGroup> outsideGroups() { return {}; }
    // Their packets take the machine's own route and their name lookups the
    // system's own resolver, beside whatever tunnel the record says is up
    // (nothing: none is). Nothing to do where there are none; a problem
    // leaves them in the tunnel.
    virtual Done routeOutside(const std::string &, const std::optional<TunnelRecord> &) { return {}; }
    // The settings that hold beside the tunnel (Intents, tunnel_record.h),
    // kept where only the service may read or change them and where they
    // outlive a reboot. A host that cannot keep them says so when asked to.
    virtual std::optional<std::string> readIntents() { return std::nullopt; }
    virtual Done writeIntents(const std::string &)
    {
        return problem("this system cannot keep the settings", tunnel::Outcome::firewallUnavailable);
    }
    // The prefixes of every link that is up and not the tunnel nor loopback,
    // as "192.168.1.0/24" and "fe80::/64", in a stable order.
    virtual std::vector<std::string> localPrefixes(const std::string &) { return {}; }
    // The service API's and the public-IP lookup's addresses and ports, the
    // names looked up by the service's own socket; nothing when none
    // resolves now.
    virtual std::vector<ServiceAddress> serviceAddresses() { return {}; }
};

} // namespace service
