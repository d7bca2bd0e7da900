#include "service/tunnel_policy.h"

#include "service/caller_rules.h"
#include "service/endpoint_pinning.h"

#include <algorithm>

namespace service {

namespace {

using tunnel::Command;
using tunnel::Link;
using tunnel::Outcome;
using tunnel::Reply;
using tunnel::Request;

Reply replyOf(const Problem &problem)
{
    return {problem.outcome, problem.text};
}

Reply done(std::string text = {})
{
    return {Outcome::done, std::move(text)};
}

// Held while a command changes the system.
class CommandLock
{
public:
    explicit CommandLock(Host &host) : m_host(host) { m_host.lockCommands(); }
    ~CommandLock() { m_host.unlockCommands(); }
    CommandLock(const CommandLock &) = delete;
    CommandLock &operator=(const CommandLock &) = delete;

private:
    Host &m_host;
};

} // namespace

std::optional<TunnelRecord> TunnelPolicy::record(const std::string &name)
{
    const std::optional<std::string> text = m_host.readRecord(name);
    return text ? std::optional(readTunnelRecord(*text)) : std::nullopt;
}

Done TunnelPolicy::write(const std::string &name, const TunnelRecord &record)
{
    return m_host.writeRecord(name, tunnelRecordText(record));
}

bool TunnelPolicy::isRecordedLink(const TunnelRecord &record, const LinkIdentity &live)
{
    if (record.index)
        return *record.index == live.index && record.kind == live.kind;
    return m_host.tunnelKind(live.kind);
}

void TunnelPolicy::run(const Request &request, const Caller &caller, const Answer &answer, const Asker &asker)
{
    if (const auto named = tunnel::serviceTunnelName(request.name); !named)
        return answer({Outcome::refused, named.error()});
    if (request.command == Command::status)
        return answer(status(request.name, caller));
    const auto allowed = [&] {
        // The settings are their owner's, as the tunnel is its raiser's: the
        // one who turned a setting on, or an administrator, turns it off.
        const Intents settings = intents();
        switch (request.command) {
        case Command::lockdownOn:
        case Command::localNetworkOn:
            return callerrules::mayAct(request.command, caller, std::nullopt);
        case Command::lockdownOff:
        case Command::hosts:
            return callerrules::mayAct(request.command, caller,
                                       settings.lockdown ? std::optional(settings.lockdownOwner) : std::nullopt);
        case Command::localNetworkOff:
            return callerrules::mayAct(request.command, caller,
                                       settings.localNetwork ? std::optional(settings.localNetworkOwner)
                                                             : std::nullopt);
        default:
            break;
        }
        const std::optional<TunnelRecord> raised = record(request.name);
        return callerrules::mayAct(request.command, caller, raised ? std::optional(raised->owner) : std::nullopt);
    };
    if (const Done may = allowed(); !may)
        return answer(replyOf(may.error()));
    const CommandLock oneAtATime(m_host);
    if ((asker.startBy && std::chrono::steady_clock::now() > *asker.startBy) || (asker.gone && asker.gone()))
        return answer({Outcome::failed, "dropped: the caller stopped waiting before its turn"});
    // The owner may have changed while this request waited its turn.
    if (const Done may = allowed(); !may)
        return answer(replyOf(may.error()));
    Afterwards afterwards;
    const Reply reply = carryOut(request, caller, afterwards);
    // Apps outside the VPN follow whatever the command made of the tunnel.
    (void)m_host.routeOutside(request.name, record(request.name));
    answer(reply);
    if (afterwards)
        afterwards();
}

Reply TunnelPolicy::run(const Request &request, const Caller &caller)
{
    Reply reply;
    run(request, caller, [&reply](const Reply &given) { reply = given; });
    return reply;
}

Reply TunnelPolicy::carryOut(const Request &request, const Caller &caller, Afterwards &afterwards)
{
    switch (request.command) {
    case Command::up:
        return up(request, caller, afterwards);
    case Command::down:
        return down(request.name);
    case Command::cleanup:
        return cleanup(request.name);
    case Command::killSwitchOn:
    case Command::killSwitchOff:
        return killSwitch(request.name, request.command == Command::killSwitchOn);
    case Command::change:
        return change(request.name, request.agent);
    case Command::outsideShow:
    case Command::outsideSet:
    case Command::outsideLaunch:
        return {Outcome::refused, "refused: apps outside the VPN are the running service's to follow"};
    case Command::lockdownOn:
    case Command::lockdownOff:
    case Command::localNetworkOn:
    case Command::localNetworkOff:
        return setting(request, caller);
    case Command::hosts:
        return hosts(request.name, request.hosts);
    case Command::status:
        break;
    }
    return {Outcome::refused, tunnel::usage()};
}

Done TunnelPolicy::takeDown(const std::string &name, const TunnelRecord &record)
{
    if (m_host.link(name) != Link::absent) {
        const std::optional<LinkIdentity> live = m_host.identify(name);
        if (!live || !isRecordedLink(record, *live))
            return problem("refused: " + name + " is an interface " + m_host.serviceName() + " did not raise",
                           Outcome::notOurs);
    }
    return m_host.stop(name, [&](const LinkIdentity &left) { return isRecordedLink(record, left); });
}

Done TunnelPolicy::guard(const std::string &name, TunnelRecord &record, const Rules &rules)
{
    // Recorded first: rules that are in are always recorded, so their owner
    // can lift them and a service that starts again puts them back. The
    // firewall's change is one transaction; refused, the old rules hold.
    const std::optional<Rules> before = record.guard;
    record.guard = rules;
    if (const Done recorded = write(name, record); !recorded) {
        record.guard = before;
        return recorded;
    }
    if (const Done installed = apply(name, withSettings(name, rules, record, intents())); !installed) {
        record.guard = before;
        (void)write(name, record);
        return installed;
    }
    return {};
}

Done TunnelPolicy::unguard(const std::string &name, TunnelRecord &record)
{
    // "Always require VPN" keeps its own rules once the tunnel's are gone.
    TunnelRecord without = record;
    without.guard.reset();
    if (const Done lifted = apply(name, withSettings(name, std::nullopt, without, intents())); !lifted)
        return lifted;
    record.guard.reset();
    return write(name, record);
}

Intents TunnelPolicy::intents()
{
    const std::optional<std::string> text = m_host.readIntents();
    return text ? readIntents(*text) : Intents{};
}

std::optional<Rules> TunnelPolicy::withSettings(const std::string &name, const std::optional<Rules> &tunnels,
                                                const std::optional<TunnelRecord> &record, const Intents &settings)
{
    if (!tunnels && !settings.lockdown)
        return std::nullopt;
    Rules rules = tunnels.value_or(Rules{});
    if (settings.lockdown) {
        // A tunnel raised without its own rules still gets its packets out.
        if (!tunnels && record && m_host.link(name) != Link::absent) {
            rules.endpoints = record->endpoints;
            rules.traffic = record->traffic;
        }
        m_lookedUp = m_host.serviceAddresses();
        rules.services.clear();
        for (const ServiceAddress &service : m_lookedUp)
            if (std::find(rules.services.begin(), rules.services.end(), service.where) == rules.services.end())
                rules.services.push_back(service.where);
        for (const AddressPort &host : settings.hosts)
            if (std::find(rules.services.begin(), rules.services.end(), host) == rules.services.end())
                rules.services.push_back(host);
        rules.serviceLookups = true;
    }
    if (settings.localNetwork) {
        rules.localNetwork = true;
        rules.localPrefixes = m_host.localPrefixes(name);
    }
    // Apps outside the VPN pass whichever rules hold.
    rules.outside = m_host.outsideGroups();
    return rules;
}

Done TunnelPolicy::apply(const std::string &name, const std::optional<Rules> &rules)
{
    const Done done = rules ? m_host.installRules(name, *rules) : m_host.clearRules(name);
    if (done)
        adopt(rules);
    return done;
}

void TunnelPolicy::fallBack(const std::string &name, const std::optional<Rules> &held)
{
    std::optional<TunnelRecord> now = record(name);
    if (!now)
        return;
    if (held)
        (void)guard(name, *now, *held);
    else if (now->guard)
        (void)unguard(name, *now);
}

void TunnelPolicy::forgetIfGone(const std::string &name)
{
    const std::optional<TunnelRecord> now = record(name);
    if (now && !now->guard && m_host.link(name) == Link::absent)
        m_host.removeRecord(name);
}

Done TunnelPolicy::readTraffic(const std::string &name, TunnelRecord &record)
{
    const Result<TunnelTraffic, Problem> traffic = m_host.traffic(name);
    if (!traffic)
        return Failure<Problem>{traffic.error()};
    record.traffic = *traffic;
    record.traffic.endpoints.clear();
    // A record of an earlier version holds no endpoints: WireGuard's own
    // account of them stands in.
    if (record.endpoints.empty())
        record.endpoints = traffic->endpoints;
    return {};
}

Reply TunnelPolicy::up(const Request &given, const Caller &caller, Afterwards &afterwards)
{
    // Under "Always require VPN" every tunnel is raised behind the rules.
    Request request = given;
    request.killSwitch = request.killSwitch || intents().lockdown;
    const std::string &name = request.name;
    const Result<std::string, Problem> checked = m_host.checkConfiguration(request.config);
    if (!checked)
        return replyOf(checked.error());
    // Behind the rules no name resolves: the endpoints become addresses now,
    // before anything about the interface is looked at.
    std::string why;
    const std::optional<tunnel::Pinned> pinned =
        tunnel::pinEndpoints(*checked, [this](const std::string &host) { return m_host.resolve(host); }, &why);
    if (!pinned)
        return {Outcome::failed, why};
    if (request.killSwitch) {
        if (const Done available = m_host.firewallAvailable(); !available)
            return replyOf(available.error());
    }
    if (const Done ready = m_host.wireguardReady(); !ready)
        return replyOf(ready.error());

    const std::optional<TunnelRecord> earlier = record(name);
    if (m_host.link(name) != Link::absent) {
        const std::optional<LinkIdentity> live = m_host.identify(name);
        if (!earlier || !live || !isRecordedLink(*earlier, *live))
            return {Outcome::notOurs, "refused: " + name + " is an interface " + m_host.serviceName() + " did not raise"};
    }
    const std::optional<Rules> held = earlier ? earlier->guard : std::nullopt;

    // Recorded before anything changes, so a service killed half-way still
    // leaves the name to its cleanup, and an earlier tunnel to its owner
    // until it is down.
    TunnelRecord current;
    if (earlier) {
        current = *earlier;
    } else {
        current.owner = caller.account;
        current.endpoints = pinned->endpoints;
    }
    if (const Done recorded = write(name, current); !recorded)
        return replyOf(recorded.error());
    const auto failed = [&](const Problem &why) {
        fallBack(name, held);
        forgetIfGone(name);
        return replyOf(why);
    };
    // The rules before the tunnel: the endpoints' ports from anyone, until
    // the tunnel is there to tell its own packets.
    if (request.killSwitch) {
        if (const Done guarded = guard(name, current, Rules{pinned->endpoints, {}, {}}); !guarded)
            return failed(guarded.error());
    }
    // A tunnel of ours left from before would make WireGuard refuse.
    if (const Done down = takeDown(name, current); !down)
        return failed(down.error());
    TunnelRecord raised;
    raised.owner = caller.account;
    raised.endpoints = pinned->endpoints;
    raised.guard = current.guard;
    if (const Done recorded = write(name, raised); !recorded)
        return failed(recorded.error());

    const Done up = m_host.raise(name, pinned->config);
    const std::optional<LinkIdentity> live = m_host.identify(name);
    const bool raisedOurs = live && m_host.tunnelKind(live->kind);
    bool trafficRead = false;
    if (raisedOurs) {
        if (live->index > 0)
            raised.index = live->index;
        raised.kind = live->kind;
        // The kill switch's rules need the tunnel read now.
        trafficRead = request.killSwitch && readTraffic(name, raised).ok();
        (void)write(name, raised);
    }
    if (!up) {
        (void)takeDown(name, raised);
        return failed(up.error());
    }
    if (request.killSwitch) {
        Done switched = trafficRead ? Done{} : readTraffic(name, raised);
        if (switched)
            switched = guard(name, raised, Rules{raised.endpoints, raised.traffic, {}});
        if (!switched) {
            // Never report a tunnel as protected when the rules are not there.
            (void)takeDown(name, raised);
            return failed(switched.error());
        }
    } else if (held) {
        if (const Done lifted = unguard(name, raised); !lifted) {
            (void)takeDown(name, raised);
            return failed(lifted.error());
        }
    }
    // Without the switch the tunnel's marks are read once the caller has its
    // answer: a cleanup after a crash finds wg-quick's routing rules by them.
    if (raisedOurs && !request.killSwitch) {
        afterwards = [this, name] {
            std::optional<TunnelRecord> now = record(name);
            if (now && !now->traffic.known() && readTraffic(name, *now) && now->traffic.known())
                (void)write(name, *now);
        };
    }
    return done();
}

Reply TunnelPolicy::down(const std::string &name)
{
    std::optional<TunnelRecord> raised = record(name);
    if (!raised)
        return {Outcome::notOurs, "refused: " + name + " is not a tunnel " + m_host.serviceName() + " raised"};
    if (const Done down = takeDown(name, *raised); !down)
        return replyOf(down.error());
    if (const Done lifted = unguard(name, *raised); !lifted)
        return replyOf(lifted.error());
    forgetIfGone(name);
    return done();
}

Reply TunnelPolicy::cleanup(const std::string &name)
{
    std::optional<TunnelRecord> raised = record(name);
    if (!raised)
        return {Outcome::notOurs, "refused: " + name + " is not a tunnel " + m_host.serviceName() + " raised"};
    const Done down = takeDown(name, *raised);
    // What a tunnel's own down removes when it could not run.
    m_host.removeLeftovers(name, *raised);
    const Done lifted = unguard(name, *raised);
    if (!down)
        return replyOf(down.error());
    forgetIfGone(name);
    return lifted ? done() : replyOf(lifted.error());
}

Reply TunnelPolicy::killSwitch(const std::string &name, bool on)
{
    std::optional<TunnelRecord> raised = record(name);
    if (!raised)
        return {Outcome::notOurs, "refused: " + name + " is not a tunnel " + m_host.serviceName() + " raised"};
    if (!on) {
        // Under "Always require VPN" the tunnel keeps the settings' rules.
        const Done lifted = unguard(name, *raised);
        forgetIfGone(name);
        return lifted ? done() : replyOf(lifted.error());
    }
    if (m_host.link(name) == Link::absent)
        return {Outcome::noTunnel, "no tunnel " + name + " to guard"};
    if (const Done available = m_host.firewallAvailable(); !available)
        return replyOf(available.error());
    const std::optional<Rules> held = raised->guard;
    Done guarded = readTraffic(name, *raised);
    if (guarded)
        guarded = guard(name, *raised, Rules{raised->endpoints, raised->traffic, {}});
    if (!guarded) {
        fallBack(name, held);
        return replyOf(guarded.error());
    }
    return done();
}

Reply TunnelPolicy::change(const std::string &name, const tunnel::AddressPort &agent)
{
    std::optional<TunnelRecord> raised = record(name);
    if (!raised)
        return {Outcome::notOurs, "refused: " + name + " is not a tunnel " + m_host.serviceName() + " raised"};
    const std::optional<Rules> held = raised->guard;
    if (!held)
        return {Outcome::noKillSwitch, "refused: no kill switch holds for " + name};
    // One transaction: the block never lapses, and the old tunnel's
    // endpoints lose their exception with it.
    if (const Done opened = guard(name, *raised, Rules{{}, {}, {agent}}); !opened) {
        fallBack(name, held);
        return replyOf(opened.error());
    }
    // The record stays with the rules: down and cleanup still know the name.
    if (const Done down = takeDown(name, *raised); !down)
        return replyOf(down.error());
    return done();
}

Reply TunnelPolicy::status(const std::string &name, const Caller &caller)
{
    const Link link = m_host.link(name);
    const std::optional<TunnelRecord> raised = record(name);
    // The caller's own: raised for this account, and still recorded (a
    // tunnel that failed behind rules that still hold is recorded too).
    const bool kept = raised && raised->owner.known() && raised->owner == caller.account;
    // The rules themselves are looked at: a firewall service's restart takes
    // them away without a word.
    const bool guarded = raised && raised->guard && m_host.rulesHold(name);
    // How long the host has been silent is the owner's business (and an
    // administrator's), not every account's.
    const std::optional<tunnel::HandshakeAge> handshake =
        raised && link == Link::up && (kept || caller.administrator) ? m_host.handshake(name) : std::nullopt;
    const Intents settings = intents();
    tunnel::Protection protection;
    protection.alwaysRequireVpn = settings.lockdown;
    protection.localNetwork = settings.localNetwork;
    const bool holding = (raised && raised->guard) || settings.lockdown;
    protection.blocking = holding && link != Link::up && m_host.rulesHold(name);
    // Read afresh: the status is answered beside the commands, and the rules
    // follow the links within moments.
    if (settings.localNetwork && holding)
        protection.allowedLocal = m_host.localPrefixes(name);
    // Where the service found the build's names when it last made the rules:
    // the window's own lookups are blocked with everyone's.
    if (settings.lockdown)
        protection.serviceHosts = serviceNames();
    return done(tunnel::statusLine(link, kept, guarded, handshake, m_host.firewallAvailable().ok(), protection));
}

Reply TunnelPolicy::setting(const Request &request, const Caller &caller)
{
    const std::string &name = request.name;
    const Intents before = intents();
    Intents after = before;
    switch (request.command) {
    case Command::lockdownOn:
        if (const Done available = m_host.firewallAvailable(); !available)
            return replyOf(available.error());
        if (!after.lockdown)
            after.lockdownOwner = caller.account;
        after.lockdown = true;
        break;
    case Command::lockdownOff:
        after.lockdown = false;
        after.lockdownOwner = {};
        after.hosts.clear();
        break;
    case Command::localNetworkOn:
        if (!after.localNetwork)
            after.localNetworkOwner = caller.account;
        after.localNetwork = true;
        break;
    case Command::localNetworkOff:
        after.localNetwork = false;
        after.localNetworkOwner = {};
        break;
    default:
        return {Outcome::refused, tunnel::usage()};
    }
    // Kept first, so the rules that go in are always the kept ones, and a
    // service that starts again (or the boot) puts the same back.
    if (const Done kept = m_host.writeIntents(intentsText(after)); !kept)
        return replyOf(kept.error());
    const std::optional<TunnelRecord> raised = record(name);
    const std::optional<Rules> tunnels = raised ? raised->guard : std::nullopt;
    if (const Done applied = apply(name, withSettings(name, tunnels, raised, after)); !applied) {
        (void)m_host.writeIntents(intentsText(before));
        (void)apply(name, withSettings(name, tunnels, raised, before));
        return replyOf(applied.error());
    }
    return done();
}

Reply TunnelPolicy::hosts(const std::string &name, const std::vector<AddressPort> &hosts)
{
    // The hosts widen the lockdown's exceptions: handed by its owner while
    // it holds, and forgotten with it, never kept for whoever turns it on next.
    Intents settings = intents();
    if (!settings.lockdown)
        return {Outcome::refused, "refused: \"Always require VPN\" is off; there is nothing to hand the hosts to"};
    const Intents before = settings;
    settings.hosts = hosts;
    if (const Done kept = m_host.writeIntents(intentsText(settings)); !kept)
        return replyOf(kept.error());
    // The service's own names are looked up again as well.
    const std::optional<TunnelRecord> raised = record(name);
    const std::optional<Rules> tunnels = raised ? raised->guard : std::nullopt;
    if (const Done applied = apply(name, withSettings(name, tunnels, raised, settings)); !applied) {
        (void)m_host.writeIntents(intentsText(before));
        return replyOf(applied.error());
    }
    return done();
}

std::optional<TunnelPolicy::Restored> TunnelPolicy::keepKillSwitch(const std::string &name)
{
    const CommandLock oneAtATime(m_host);
    const std::optional<TunnelRecord> raised = record(name);
    // A flush takes the route of apps outside the VPN too.
    (void)m_host.routeOutside(name, raised);
    const std::optional<Rules> tunnels = raised ? raised->guard : std::nullopt;
    const std::optional<Rules> wanted = withSettings(name, tunnels, raised, intents());
    if (!wanted)
        return std::nullopt;
    // A flush takes the tunnel's own tables too; they come back with ours.
    const std::optional<std::string> tunnelsOwn =
        raised && m_host.link(name) != Link::absent ? m_host.keepTunnelFirewall(name) : std::nullopt;
    const bool held = m_host.rulesHold(name);
    // The links changed under "Allow local network": the rules follow them.
    const bool moved = held && m_applied && m_applied->localNetwork && wanted->localPrefixes != m_applied->localPrefixes;
    // Apps outside the VPN came or went while nobody looked.
    const bool outsideMoved = held && m_applied && wanted->outside != m_applied->outside;
    if (held && !moved && !outsideMoved) {
        // A service that starts finds the rules an earlier run put in; with
        // the local network in them they go in again once, as the links may
        // have changed meanwhile.
        if (!m_applied && wanted->localNetwork)
            (void)apply(name, wanted);
        else if (!m_applied)
            adopt(wanted);
        return tunnelsOwn ? std::optional(Restored{true, *tunnelsOwn}) : std::nullopt;
    }
    if (const Done put = apply(name, wanted); !put)
        return Restored{false, "The kill switch's rules were gone and could not be put back: " + put.error().text};
    std::string prefixes;
    for (const std::string &prefix : wanted->localPrefixes)
        prefixes += (prefixes.empty() ? "" : ", ") + prefix;
    const std::string line = moved ? "The local network the rules let through follows the links: "
                                         + (prefixes.empty() ? std::string("none") : prefixes)
                                   : "The kill switch's rules were gone or changed: put back";
    return Restored{true, line + (tunnelsOwn ? "; " + *tunnelsOwn : std::string())};
}

std::optional<std::string> TunnelPolicy::keepOutside(const std::string &name)
{
    const CommandLock oneAtATime(m_host);
    const std::optional<TunnelRecord> raised = record(name);
    const Done routed = m_host.routeOutside(name, raised);
    const std::optional<Rules> wanted = withSettings(name, raised ? raised->guard : std::nullopt, raised, intents());
    if (wanted) {
        if (const Done put = apply(name, wanted); !put)
            return "The kill switch's rules could not be made again for the apps outside the VPN: " + put.error().text;
    }
    if (!routed)
        return "The apps outside the VPN stay in the tunnel: their route could not be put in: " + routed.error().text;
    return std::nullopt;
}

void TunnelPolicy::takeDownWhatWasRaised(const std::string &name)
{
    const CommandLock oneAtATime(m_host);
    if (std::optional<TunnelRecord> raised = record(name)) {
        (void)takeDown(name, *raised);
        m_host.removeRecord(name);
    }
    (void)m_host.clearRules(name);
}

void TunnelPolicy::adopt(const std::optional<Rules> &rules)
{
    m_applied = rules;
    // The names the status gives are those of the addresses the rules in
    // force let through, not of a later look that changed nothing.
    std::vector<std::pair<std::string, std::string>> named;
    for (const ServiceAddress &service : m_lookedUp)
        if (rules && !service.name.empty()
            && std::find(rules->services.begin(), rules->services.end(), service.where) != rules->services.end())
            named.emplace_back(service.name, service.where.address);
    const std::lock_guard lock(m_serviceNamesLock);
    m_serviceNames = std::move(named);
}

std::vector<std::pair<std::string, std::string>> TunnelPolicy::serviceNames()
{
    const std::lock_guard lock(m_serviceNamesLock);
    return m_serviceNames;
}

} // namespace service
