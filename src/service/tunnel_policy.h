#pragma once

#include "service/caller.h"
#include "service/host.h"
#include "tunnel_protocol/tunnel_request.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

// The tunnel service's commands, decided once for both platforms over a Host
// (host.h) that carries them out. It raises the one tunnel only when no other
// program's interface has its name, records who raised it before anything
// changes, and acts afterwards only on what it recorded.
//
// The kill switch: its rules go in before the tunnel and stay while it is
// changed, so a service that dies half-way leaves a blocked machine, never
// one that leaks. A command that fails leaves the rules that held before it,
// never fewer; a tunnel that is up but cannot be guarded is taken down
// rather than reported as protected. A location change lowers the tunnel
// behind rules that let out nothing but the next host's agent. The rules are
// recorded with the tunnel, so a service that starts again, or finds them
// flushed, puts them back.
//
// Two settings hold beside the tunnel, kept by the service (Intents):
// "Always require VPN" keeps rules in while no tunnel is up, letting out only
// what raising one needs (the service API and the IP lookup by their
// addresses, the catalogue's agents, the service's own name lookups), and
// guards every tunnel raised meanwhile; "Allow local network" lets the
// prefixes of the links the machine is on through whatever rules hold.
// Turning either off, like the kill switch, is for whoever turned it on or
// an administrator.
namespace service {

class TunnelPolicy
{
public:
    explicit TunnelPolicy(Host &host) : m_host(host) {}

    // Hands a command's reply to whoever asked.
    using Answer = std::function<void(const tunnel::Reply &)>;

    // What the platform knows of the asker while a command waits its turn:
    // a command still waiting once its asker has stopped waiting, or has
    // hung up, is dropped rather than run for nobody.
    struct Asker {
        std::optional<std::chrono::steady_clock::time_point> startBy;
        std::function<bool()> gone;
    };

    // One request of a caller the platform has let through (polkit's yes on
    // Linux, the console or an administrator on Windows). The reply goes to
    // answer once, as soon as it is known; bookkeeping nobody waits for runs
    // after it. Commands that change the system run one at a time; the
    // status is answered beside them.
    void run(const tunnel::Request &request, const Caller &caller, const Answer &answer, const Asker &asker = {});
    // The same, answering the reply.
    tunnel::Reply run(const tunnel::Request &request, const Caller &caller);

    // Puts the kill switch's rules back where the record says they hold and
    // they are gone or changed (a firewall service's restart flushes them; a
    // service that starts again finds them gone on Windows). Answers what it
    // did: nothing when there was nothing to do.
    struct Restored {
        bool putBack = false; // false: the rules could not be put back
        std::string line;     // for the log
    };
    std::optional<Restored> keepKillSwitch(const std::string &name);

    // Apps outside the VPN came or went: the rules are made again with the
    // sockets that pass now, and their route beside the tunnel. Answers a
    // line for the log when the rules could not be put in.
    std::optional<std::string> keepOutside(const std::string &name);

    // For the uninstaller: takes down what was raised and lifts the rules.
    void takeDownWhatWasRaised(const std::string &name);

private:
    using Afterwards = std::function<void()>;

    tunnel::Reply carryOut(const tunnel::Request &request, const Caller &caller, Afterwards &afterwards);
    tunnel::Reply up(const tunnel::Request &request, const Caller &caller, Afterwards &afterwards);
    tunnel::Reply down(const std::string &name);
    tunnel::Reply cleanup(const std::string &name);
    tunnel::Reply killSwitch(const std::string &name, bool on);
    tunnel::Reply change(const std::string &name, const tunnel::AddressPort &agent);
    tunnel::Reply status(const std::string &name, const Caller &caller);
    tunnel::Reply setting(const tunnel::Request &request, const Caller &caller);
    tunnel::Reply hosts(const std::string &name, const std::vector<AddressPort> &hosts);

    Intents intents();
    // The rules that go in: the tunnel's own (the record's guard), or the
    // tunnel's packets while "Always require VPN" holds without them, and
    // the settings' parts; nothing when no rules hold at all.
    std::optional<Rules> withSettings(const std::string &name, const std::optional<Rules> &tunnels,
                                      const std::optional<TunnelRecord> &record, const Intents &intents);
    // Those rules in, or ours removed when there are none.
    Done apply(const std::string &name, const std::optional<Rules> &rules);

    std::optional<TunnelRecord> record(const std::string &name);
    Done write(const std::string &name, const TunnelRecord &record);
    // Whether the interface of that name is still the recorded one: its
    // index and kind once recorded, a tunnel's kind before that (a service
    // killed between raising and recording).
    bool isRecordedLink(const TunnelRecord &record, const LinkIdentity &live);
    // The tunnel down, when its interface is still the recorded one; then
    // nothing of it is left but the record.
    Done takeDown(const std::string &name, const TunnelRecord &record);
    // The rules in, and recorded with the tunnel.
    Done guard(const std::string &name, TunnelRecord &record, const Rules &rules);
    Done unguard(const std::string &name, TunnelRecord &record);
    // After a failure: the rules that held before the command, or none when
    // none did.
    void fallBack(const std::string &name, const std::optional<Rules> &held);
    // The record goes once nothing of the tunnel is left: no interface, no
    // rules. Rules that still hold keep it, so their owner can lift them.
    void forgetIfGone(const std::string &name);
    // The tunnel's own packets, read into the record.
    Done readTraffic(const std::string &name, TunnelRecord &record);

    // The rules now in force, and the names of the service API's and the
    // IP lookup's hosts with the addresses those rules let through (for the
    // status, which runs beside the commands).
    void adopt(const std::optional<Rules> &rules);
    std::vector<std::pair<std::string, std::string>> serviceNames();

    Host &m_host;
    std::optional<Rules> m_applied; // what this process last put in
    std::vector<ServiceAddress> m_lookedUp; // the last look, for the rules being made
    std::mutex m_serviceNamesLock;
    std::vector<std::pair<std::string, std::string>> m_serviceNames; // (name, address)
};

} // namespace service
