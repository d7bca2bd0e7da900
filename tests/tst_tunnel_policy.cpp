// The tunnel service's one policy, driven through a host that does nothing
// but record what it is asked and answer as it is told: the order of the
// steps (the rules before the tunnel, never fewer rules after a failure), who
// may do what, and what a service that starts again puts back. It runs the
// same on every build, natively and under Wine, whatever the machine's own
// firewall or WireGuard can do; the lab and the Wine service check prove each
// real host against its system.
#include "service/tunnel_policy.h"
#include "support/suite_main.h"

#include <QTest>

#include <map>

using service::Account;
using service::Caller;
using service::Done;
using service::LinkIdentity;
using service::Problem;
using service::Rules;
using service::TunnelPolicy;
using service::TunnelRecord;
using service::TunnelTraffic;
using tunnel::Command;
using tunnel::Link;
using tunnel::Outcome;

namespace {

// One name serves three uses here: the interface asked about, the key of the stored record, and
// the last word of a request given as words.
const std::string kName = tunnel::kTunnelName;
const tunnel::AddressPort kEndpoint{"192.0.2.1", false, 51820};
const tunnel::AddressPort kOldEndpoint{"192.0.2.7", false, 51820};
const tunnel::AddressPort kAgent{"198.51.100.9", false, 5000};

// The first two callers differ in nothing but the account number, so a different answer to them
// comes from who owns the tunnel. The third has the administrator's flag and another account than
// the owner's.
const Caller kOwner{Account::ofUid(4321), false, true};
const Caller kOther{Account::ofUid(4322), false, true};
const Caller kRoot{Account::ofUid(0), true, false};

// The endpoint is a host name on purpose of the flow: resolve() below knows exactly this name, so
// an up has to turn it into an address before it can write rules or raise the tunnel. The text
// must also pass the real configuration check, which the host calls.
std::string config()
{
    return "[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\nAddress = 10.78.0.2/32\n\n"
           "[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
           "Endpoint = vpn.example.test:51820\nAllowedIPs = 0.0.0.0/0\n";
}

// The rules as the expectations below name them: "to 192.0.2.1:51820",
// then ", told" once the tunnel's own packets are told apart, or "agents ...".
std::string describe(const Rules &rules)
{
    std::string text;
    // Whether the traffic is known shows up just as a suffix to the endpoints. Rules with known
    // traffic and no endpoints read the same as rules without it.
    if (!rules.endpoints.empty())
        text = "to " + service::addressListText(rules.endpoints) + (rules.traffic.known() ? ", told" : "");
    if (!rules.agents.empty())
        text += (text.empty() ? "" : "; ") + std::string("agents ") + service::addressListText(rules.agents);
    // Either condition opens this part, so rules that allow lookups while naming no service
    // address still show.
    if (rules.serviceLookups || !rules.services.empty())
        text += (text.empty() ? "" : "; ") + std::string("services ") + service::addressListText(rules.services)
            + (rules.serviceLookups ? " with lookups" : "");
    // The prefixes are printed when the flag is set. Prefixes left in rules whose flag is off
    // would not show here.
    if (rules.localNetwork) {
        std::string prefixes;
        for (const std::string &prefix : rules.localPrefixes)
            prefixes += (prefixes.empty() ? "" : ",") + prefix;
        text += (text.empty() ? "" : "; ") + std::string("local ") + prefixes;
    }
    // "nothing" means that rules are installed and let none of these through. rulesIn() says
    // "none" when there are no rules at all, which is the opposite state for a user's traffic.
    return text.empty() ? "nothing" : text;
}

// A system that has a firewall and a WireGuard, and a journal of what it was
// asked to change. Reads are not journalled.
class RecordingHost final : public service::Host
{
public:
    // The journal holds raise, stop, leftovers, install, clear and tunnel tables. Writing or
    // removing the record and writing the settings leave no entry, so a row checks those by
    // looking at what is stored afterwards.
    QStringList calls;
    std::map<std::string, std::string> records;
    Link linkNow = Link::absent;
    // The index tells which interface is there: lay() gives 5 to the owner's tunnel and 3 to the
    // foreign one, and raise() gives 8 to a new one.
    LinkIdentity live{7, "tun"};
    std::optional<Rules> installed; // what the firewall holds now
    bool flushed = false;           // someone else removed our rules
    // Goes up on lock and down on unlock, so 0 after a command means the two were balanced on the
    // path it took, failures included.
    int locks = 0;
    // What goes wrong, and when.
    bool raiseFails = false;
    bool stopLeavesTheTunnel = false;
    bool trafficUnreadable = false;
    // The count starts at 1 and lay() does not add to it, so 1 is the first install the policy
    // itself asks for.
    int installFailsAt = 0; // the nth install of this row fails (0: none)
    bool firewallMissing = false;
    bool wireguardMissing = false;

    std::string serviceName() const override { return "the test service"; }
    void lockCommands() override { ++locks; }
    void unlockCommands() override { --locks; }

    std::optional<std::string> readRecord(const std::string &name) override
    {
        const auto found = records.find(name);
        return found == records.end() ? std::nullopt : std::optional(found->second);
    }
    Done writeRecord(const std::string &name, const std::string &text) override
    {
        records[name] = text;
        return {};
    }
    void removeRecord(const std::string &name) override { records.erase(name); }

    Result<std::string, Problem> checkConfiguration(const std::string &text) override
    {
        // This is the real check and not a canned answer. A refusal is passed on with its own text
        // under the outcome for a bad configuration.
        const auto checked = tunnel::checkedConfiguration(text);
        if (!checked)
            return Failure<Problem>{Problem{Outcome::badConfiguration, checked.error()}};
        return *checked;
    }
    std::optional<std::string> resolve(const std::string &host) override
    {
        // Gives an address without a port; the port of the rules comes from the configuration. Any
        // other name fails to resolve.
        return host == "vpn.example.test" ? std::optional<std::string>(kEndpoint.address) : std::nullopt;
    }
    Done wireguardReady() override
    {
        // An empty Done is success; one made from a problem is a failure that carries its outcome
        // to the reply.
        return wireguardMissing ? Done(service::problem("no WireGuard", Outcome::wireguardMissing)) : Done{};
    }

    Link link(const std::string &) override { return linkNow; }
    std::optional<LinkIdentity> identify(const std::string &) override
    {
        // The identity in live is not wiped when the tunnel stops, so the link state decides
        // whether there is one to report.
        return linkNow == Link::absent ? std::nullopt : std::optional(live);
    }
    // An interface of kind "veth", as lay() makes for the foreign case, fails this and cannot pass
    // for a tunnel.
    bool tunnelKind(const std::string &kind) override { return kind == "tun"; }
    Done raise(const std::string &, const std::string &config) override
    {
        // Journalled before the fault is looked at, so a raise that fails still appears in the
        // expected calls. A failed raise leaves the link, the identity and lastConfig as they
        // were.
        calls << "raise";
        if (raiseFails)
            return service::problem("raise failed");
        lastConfig = config;
        linkNow = Link::up;
        // A new index, different from the 5 that lay() recorded, so a record that was not
        // rewritten after the raise would show.
        live = {8, "tun"};
        return {};
    }
    Done stop(const std::string &, const std::function<bool(const LinkIdentity &)> &stillOurs) override
    {
        // With no link, both checks below are skipped and the stop succeeds. An up from nothing
        // relies on that, since its calls also begin with a stop.
        calls << "stop";
        if (linkNow != Link::absent && stopLeavesTheTunnel)
            return service::problem("the tunnel is still up");
        // The caller's test gets the identity of the interface as it is at the moment of stopping,
        // so an interface that took the name in the meantime is left alone.
        if (linkNow != Link::absent && !stillOurs(live))
            return service::problem("not ours any more");
        linkNow = Link::absent;
        return {};
    }
    void removeLeftovers(const std::string &, const TunnelRecord &) override { calls << "leftovers"; }
    Result<TunnelTraffic, Problem> traffic(const std::string &) override
    {
        // An absent tunnel is as unreadable as the injected fault: the marks can be had only after
        // a raise, which is why the first rules of an up are installed without them.
        if (trafficUnreadable || linkNow == Link::absent)
            return Failure<Problem>{Problem{Outcome::failed, "cannot read the tunnel"}};
        TunnelTraffic traffic;
        // The same mark that lay() puts in its record, so rules made from the live tunnel and
        // rules made from the record both read ", told".
        traffic.fwmark = 51820;
        return traffic;
    }
    std::optional<tunnel::HandshakeAge> handshake(const std::string &) override
    {
        // The 12 is what the status rows expect as "handshakeAge", for those who are shown it.
        return tunnel::HandshakeAge{12};
    }

    Done firewallAvailable() override
    {
        return firewallMissing ? Done(service::problem("no firewall", Outcome::firewallUnavailable)) : Done{};
    }
    Done installRules(const std::string &, const Rules &rules) override
    {
        // The request is journalled before it can be refused, and a refused one leaves the
        // installed rules untouched. That is how a firewall that swaps its rules in one step
        // behaves, and rows with a failed install count on it.
        calls << QString::fromStdString("install " + describe(rules));
        // Exactly the nth install fails and later ones succeed, so a policy that puts the old
        // rules back after a refusal can do so. With 0 none fails, as the count is already 1 at
        // the first comparison.
        if (++installs == installFailsAt)
            return service::problem("the firewall refused the rules");
        installed = rules;
        // New rules end a flush, so rulesHold() is true again.
        flushed = false;
        return {};
    }
    Done clearRules(const std::string &) override
    {
        calls << "clear";
        installed.reset();
        return {};
    }
    // Two ways to lose the rules lead here: a test can empty installed, or set flushed and leave
    // installed as the policy last set it. The policy sees the same answer for both.
    bool rulesHold(const std::string &) override { return installed && !flushed; }
    std::optional<std::string> keepTunnelFirewall(const std::string &) override
    {
        // No value means there was nothing to put back. The flag is cleared after a repair, so a
        // second look finds nothing to do.
        if (!tunnelTablesGone)
            return std::nullopt;
        calls << "tunnel tables";
        tunnelTablesGone = false;
        return std::string("put back");
    }
    bool tunnelTablesGone = false;

    // The settings live in the host and not in the policy, so a second policy over the same host
    // can read what the first one kept.
    std::optional<std::string> readIntents() override { return intents; }
    Done writeIntents(const std::string &text) override
    {
        intents = text;
        return {};
    }
    std::vector<std::string> localPrefixes(const std::string &) override { return prefixes; }
    // The build names the service API's host; each look is a DNS question.
    std::vector<service::ServiceAddress> serviceAddresses() override
    {
        // Counting the looks lets a test show that a status asks none. The address is read afresh
        // from apiAddress on each look, so a test can change the answer between two of them.
        ++lookups;
        return {{{apiAddress, false, 443}, "api.brontavia.test"}};
    }
    int lookups = 0;
    std::string apiAddress = "203.0.113.5";
    std::optional<std::string> intents;
    std::vector<std::string> prefixes{"192.168.1.0/24", "fe80::/64"};

    std::string lastConfig;

private:
    // Counts refused installs too, since it is raised before the comparison with installFailsAt.
    int installs = 0;
};

// The state a row starts from.
enum class Before {
    nothing,           // no tunnel, no rules, no record
    tunnel,            // the owner's tunnel up, unguarded
    guardedTunnel,     // the owner's tunnel up behind its rules
    changing,          // the owner's tunnel lowered behind the next agent's rules
    guardedNoTunnel,   // the owner's rules hold, the tunnel is gone (WireGuard died)
    foreignInterface,  // another program's interface has the name
};

// Sets the host's fields directly and does not go through its methods, so the journal is still
// empty and the install count is 0 when the policy starts.
void lay(RecordingHost &host, Before before)
{
    if (before == Before::nothing)
        return;
    // No record is written here: an interface is up under the name and nothing says it is ours.
    if (before == Before::foreignInterface) {
        host.linkNow = Link::up;
        host.live = {3, "veth"};
        return;
    }
    TunnelRecord record;
    record.owner = kOwner.account;
    // The record names the old endpoint even when the switch is off. It is the one place that
    // address can come from when rules are later made for this tunnel, as the host's traffic()
    // gives just the mark.
    record.endpoints = {kOldEndpoint};
    record.traffic.fwmark = 51820;
    // The other two states keep a record with an owner but no index or kind, since there is no
    // interface for them to identify.
    const bool tunnelUp = before == Before::tunnel || before == Before::guardedTunnel;
    if (tunnelUp) {
        host.linkNow = Link::up;
        host.live = {5, "tun"};
        record.index = 5;
        record.kind = "tun";
    }
    if (before == Before::guardedTunnel || before == Before::guardedNoTunnel)
        record.guard = Rules{{kOldEndpoint}, record.traffic, {}};
    // The agent alone: no endpoint is let through, because the tunnel is already down in this
    // state.
    if (before == Before::changing)
        record.guard = Rules{{}, {}, {kAgent}};
    // The firewall and the record start out in agreement. With the switch off both are empty, and
    // rulesIn() says "none".
    host.installed = record.guard;
    host.records[kName] = service::tunnelRecordText(record);
}

// Just two commands carry something extra: an up its configuration, a change the next agent's
// address.
tunnel::Request request(Command command, bool killSwitch = false)
{
    tunnel::Request asked;
    asked.command = command;
    asked.name = kName;
    asked.killSwitch = killSwitch;
    if (command == Command::up)
        asked.config = config();
    if (command == Command::change)
        asked.agent = kAgent;
    return asked;
}

// No value means there is no record. A record whose text makes no sense still gives a value, one
// with no known owner, and the policy treats the two differently.
std::optional<TunnelRecord> recordIn(RecordingHost &host)
{
    const auto text = host.readRecord(kName);
    return text ? std::optional(service::readTunnelRecord(*text)) : std::nullopt;
}

// Looks at installed and ignores flushed, so after a simulated flush this still names the rules
// last put in.
QString rulesIn(RecordingHost &host)
{
    return host.installed ? QString::fromStdString(describe(*host.installed)) : QStringLiteral("none");
}

// A failure knob, by name, for the table.
void breakHost(RecordingHost &host, const QString &fault)
{
    // An empty name means no fault. A misspelt one fails the row, where it would otherwise run
    // with a healthy host and test something else.
    if (fault == "raise fails")
        host.raiseFails = true;
    else if (fault == "first install fails")
        host.installFailsAt = 1;
    else if (fault == "second install fails")
        host.installFailsAt = 2;
    else if (fault == "tunnel unreadable")
        host.trafficUnreadable = true;
    else if (fault == "stop leaves the tunnel")
        host.stopLeavesTheTunnel = true;
    else if (fault == "no firewall")
        host.firewallMissing = true;
    else if (fault == "no WireGuard")
        host.wireguardMissing = true;
    else
        QVERIFY2(fault.isEmpty(), qPrintable("unknown fault " + fault));
}

} // namespace

// Test data columns hold their values through QMetaType, which has to know these enums before they
// can be a column's type.
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Outcome)

class TestTunnelPolicy : public QObject
{
    Q_OBJECT
private slots:
    // Every command, from a state and with a fault, by the owner: what it
    // asked of the system, in order, what it answered, and what holds after.
    void commands_data()
    {
        // The values of a row are streamed in the order of these columns, and QFETCH finds them by
        // these names. A new column has to be added to every row at the same position.
        QTest::addColumn<Before>("before");
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("rulesAfter");
        QTest::addColumn<bool>("tunnelAfter");
        QTest::addColumn<bool>("recordAfter");

        // An up installs rules twice. The first go in before there is an interface, so they can
        // name the endpoint and no marks; the second, with ", told", follow once the raised tunnel
        // can be read.
        const QString pinned = "install to 192.0.2.1:51820";
        const QString told = "install to 192.0.2.1:51820, told";
        // The rules lay() records for the owner's tunnel. Seen after a failure, this install is
        // the policy going back to what held before.
        const QString old = "install to 192.0.2.7:51820, told";
        const QString agent = "install agents 198.51.100.9:5000";
        using L = QStringList;
        using B = Before;
        using C = Command;
        // The name goes through "%s" because addRow() takes a format, so a percent sign in a name
        // would otherwise be read as one.
        const auto row = [](const char *name) -> QTestData & { return QTest::addRow("%s", name); };

        // Raising.
        row("up") << B::nothing << C::up << false << "" << L{"stop", "raise"} << Outcome::done << "none" << true << true;
        // The stop between the rules and the raise has nothing to stop here; it is asked for all
        // the same and succeeds on an absent link.
        row("guarded up: the rules before the tunnel")
            << B::nothing << C::up << true << "" << L{pinned, "stop", "raise", told} << Outcome::done
            << "to 192.0.2.1:51820, told" << true << true;
        // There is no clear between the old rules and the new ones. The install replaces them, so
        // the moment between the two tunnels is covered by rules for the new endpoint.
        row("guarded up over a guarded tunnel")
            << B::guardedTunnel << C::up << true << "" << L{pinned, "stop", "raise", told} << Outcome::done
            << "to 192.0.2.1:51820, told" << true << true;
        // The clear comes last, after the raise. The old rules go on holding while the tunnels are
        // swapped, and fall once the new one is up.
        row("unguarded up over a guarded tunnel lifts the rules")
            << B::guardedTunnel << C::up << false << "" << L{"stop", "raise", "clear"} << Outcome::done << "none"
            << true << true;
        // The rules for the agent give way to rules for the new endpoint before the raise, with
        // the same steps as over a guarded tunnel.
        row("guarded up after a location change")
            << B::changing << C::up << true << "" << L{pinned, "stop", "raise", told} << Outcome::done
            << "to 192.0.2.1:51820, told" << true << true;
        // A failed up leaves what held before it, never fewer.
        row("failed guarded up, no rules before")
            << B::nothing << C::up << true << "raise fails" << L{pinned, "stop", "raise", "stop", "clear"}
            << Outcome::failed << "none" << false << false;
        // The second stop takes away whatever a failed raise may have left. Then the old rules
        // replace the pinned ones, and the record stays, so a restarted service would still know
        // to hold them although the tunnel is gone.
        row("failed guarded up keeps the rules that held")
            << B::guardedTunnel << C::up << true << "raise fails" << L{pinned, "stop", "raise", "stop", old}
            << Outcome::failed << "to 192.0.2.7:51820, told" << false << true;
        // No new rules were installed here, as no switch was asked for, yet the old ones are put
        // in again on the way back. Traffic stays blocked although the caller asked for no switch.
        row("failed unguarded up keeps the rules that held")
            << B::guardedTunnel << C::up << false << "raise fails" << L{"stop", "raise", "stop", old}
            << Outcome::failed << "to 192.0.2.7:51820, told" << false << true;
        // What comes back is what the record held, whatever its kind: here the agent's rules and
        // not those of an endpoint.
        row("failed up after a change keeps the agent's rules")
            << B::changing << C::up << true << "raise fails" << L{pinned, "stop", "raise", "stop", agent}
            << Outcome::failed << "agents 198.51.100.9:5000" << false << true;
        // The up ends at its first step, before the tunnel is touched. No clear follows, since a
        // refused install left nothing behind.
        row("the firewall refuses the first rules")
            << B::nothing << C::up << true << "first install fails" << L{pinned} << Outcome::failed << "none"
            << false << false;
        // The second install succeeds because the fault strikes the first one alone. The old
        // tunnel was not stopped yet, so it stays up behind its own rules.
        row("the firewall refuses the first rules over a guarded tunnel")
            << B::guardedTunnel << C::up << true << "first install fails" << L{pinned, old} << Outcome::failed
            << "to 192.0.2.7:51820, told" << true << true;
        // The tunnel is already up when the second install is refused. It is stopped before the
        // clear, because the pinned rules still hold at that point and have to outlast it.
        row("a tunnel that cannot be guarded is taken down")
            << B::nothing << C::up << true << "second install fails" << L{pinned, "stop", "raise", told, "stop", "clear"}
            << Outcome::failed << "none" << false << false;
        // There is no second install in the journal: without the tunnel's marks the rules cannot
        // be made. The way back is then the same as for a failed raise.
        row("a tunnel that cannot be read is taken down")
            << B::guardedTunnel << C::up << true << "tunnel unreadable" << L{pinned, "stop", "raise", "stop", old}
            << Outcome::failed << "to 192.0.2.7:51820, told" << false << true;
        // The empty journal shows that the firewall is asked about before the first change.
        row("no firewall: nothing changes")
            << B::nothing << C::up << true << "no firewall" << L{} << Outcome::firewallUnavailable << "none" << false
            << false;
        // WireGuard is also asked about first, so the tunnel that is up and its rules are left as
        // they were.
        row("no WireGuard: nothing changes")
            << B::guardedTunnel << C::up << true << "no WireGuard" << L{} << Outcome::wireguardMissing
            << "to 192.0.2.7:51820, told" << true << true;
        // The tunnel column is true here because it just tells whether an interface has the name;
        // the one still up is the other program's. No record is made for it.
        row("up over another program's interface")
            << B::foreignInterface << C::up << true << "" << L{} << Outcome::notOurs << "none" << true << false;

        // A location change.
        row("change: the next agent alone, then the tunnel down")
            << B::guardedTunnel << C::change << false << "" << L{agent, "stop"} << Outcome::done
            << "agents 198.51.100.9:5000" << false << true;
        // With no rules to hold, lowering the tunnel would leave the traffic in the open, so the
        // change is refused and the tunnel stays up.
        row("change with no switch")
            << B::tunnel << C::change << false << "" << L{} << Outcome::noKillSwitch << "none" << true << true;
        // The agent's rules have to be in before the tunnel goes down. When they are refused the
        // stop is not reached, and the old rules are installed again.
        row("change the firewall refuses keeps the tunnel's rules")
            << B::guardedTunnel << C::change << false << "first install fails" << L{agent, old} << Outcome::failed
            << "to 192.0.2.7:51820, told" << true << true;

        // The switch over a live tunnel.
        row("switch on") << B::tunnel << C::killSwitchOn << false << "" << L{old} << Outcome::done
                         << "to 192.0.2.7:51820, told" << true << true;
        // The record outlives the switch, since there is still a tunnel to remember. Compare the
        // next row.
        row("switch off") << B::guardedTunnel << C::killSwitchOff << false << "" << L{"clear"} << Outcome::done
                          << "none" << true << true;
        // With the rules gone and no tunnel up, nothing is left for the record to describe, so it
        // is removed.
        row("switch off with no tunnel forgets it")
            << B::guardedNoTunnel << C::killSwitchOff << false << "" << L{"clear"} << Outcome::done << "none" << false
            << false;
        // Switching on needs a live tunnel to make rules from. The refusal leaves the rules that
        // already hold in place.
        row("switch on with no tunnel")
            << B::guardedNoTunnel << C::killSwitchOn << false << "" << L{} << Outcome::noTunnel
            << "to 192.0.2.7:51820, told" << false << true;
        // The tunnel's marks are read before the install, so a failed read ends the command with
        // the firewall untouched.
        row("switch on that cannot read the tunnel")
            << B::tunnel << C::killSwitchOn << false << "tunnel unreadable" << L{} << Outcome::failed << "none" << true
            << true;
        row("switch on over another program's interface")
            << B::foreignInterface << C::killSwitchOn << false << "" << L{} << Outcome::notOurs << "none" << true
            << false;

        // Down and cleanup.
        row("down") << B::guardedTunnel << C::down << false << "" << L{"stop", "clear"} << Outcome::done << "none"
                    << false << false;
        // The clear is not reached when the stop fails. Lifting the rules first would leave a
        // tunnel that is half down and unguarded.
        row("down that cannot stop the tunnel keeps it and its rules")
            << B::guardedTunnel << C::down << false << "stop leaves the tunnel" << L{"stop"} << Outcome::failed
            << "to 192.0.2.7:51820, told" << true << true;
        // With no record and no interface the answer is that nothing is ours, and not a quiet
        // success.
        row("down of nothing of ours")
            << B::nothing << C::down << false << "" << L{} << Outcome::notOurs << "none" << false << false;
        // The leftovers are removed between the stop and the clear, while the rules still hold, so
        // nothing gets out during the clearing up.
        row("cleanup") << B::guardedNoTunnel << C::cleanup << false << "" << L{"stop", "leftovers", "clear"}
                       << Outcome::done << "none" << false << false;
    }
    void commands()
    {
        QFETCH(Before, before);
        QFETCH(Command, command);
        QFETCH(bool, killSwitch);
        QFETCH(QString, fault);
        QFETCH(QStringList, calls);
        QFETCH(Outcome, outcome);
        QFETCH(QString, rulesAfter);
        QFETCH(bool, tunnelAfter);
        QFETCH(bool, recordAfter);
        RecordingHost host;
        // The state first, then the fault, then the policy: the policy finds the host as it would
        // find a system that was in this state before the service started.
        lay(host, before);
        breakHost(host, fault);
        TunnelPolicy policy(host);

        const tunnel::Reply reply = policy.run(request(command, killSwitch), kOwner);

        QCOMPARE(host.calls, calls);
        // The failure message shows the outcome's name and the reply's text, which a bare
        // comparison of two enum values would not.
        QVERIFY2(reply.outcome == outcome, qPrintable(QString::fromLatin1(tunnel::outcomeName(reply.outcome)) + ": "
                                                      + QString::fromStdString(reply.text)));
        QCOMPARE(rulesIn(host), rulesAfter);
        QCOMPARE(host.linkNow != Link::absent, tunnelAfter);
        QCOMPARE(recordIn(host).has_value(), recordAfter);
        // Checked for each row, so a command that returns early on a refusal or fault without
        // unlocking fails here.
        QCOMPARE(host.locks, 0);
        // What the record says holds is what the firewall holds: a service
        // that starts again puts back exactly that.
        if (const auto record = recordIn(host); record && host.installed)
            QCOMPARE(QString::fromStdString(record->guard ? describe(*record->guard) : "none"), rulesAfter);
    }

    // A command whose asker stopped waiting, or hung up, before its turn is
    // dropped: nothing is changed for nobody. The status is never held back.
    void aCommandForNobodyIsDropped_data()
    {
        QTest::addColumn<bool>("late");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("runs");
        QTest::addRow("in time") << false << false << true;
        QTest::addRow("its asker stopped waiting") << true << false << false;
        QTest::addRow("its asker hung up") << false << true << false;
    }
    void aCommandForNobodyIsDropped()
    {
        QFETCH(bool, late);
        QFETCH(bool, gone);
        QFETCH(bool, runs);
        RecordingHost host;
        lay(host, Before::guardedTunnel);
        TunnelPolicy policy(host);
        TunnelPolicy::Asker asker;
        // One second in the past is already too late; a minute ahead leaves a slow machine time to
        // reach the command.
        asker.startBy = std::chrono::steady_clock::now() + (late ? -std::chrono::seconds(1) : std::chrono::seconds(60));
        asker.gone = [gone] { return gone; };
        tunnel::Reply reply;
        // This form hands the reply to a callback. The test reads it on the next line, so it
        // counts on the callback having run before run() returns.
        policy.run(request(Command::down), kOwner, [&](const tunnel::Reply &given) { reply = given; }, asker);
        // The reply starts out empty, and an empty one must not count as done, or a dropped
        // command could not be told from one that ran. The journal confirms it: nothing was asked
        // of the host.
        QCOMPARE(reply.done(), runs);
        QCOMPARE(host.calls.isEmpty(), !runs);
        // The same asker is used again, still late or gone. In the two dropped rows the reply was
        // not done until now, so this passes only if the status did answer.
        policy.run(request(Command::status), kOwner, [&](const tunnel::Reply &given) { reply = given; }, asker);
        QVERIFY(reply.done());
    }

    // The tunnel is raised from its endpoints as addresses, and recorded as
    // the caller's, with the interface it got.
    void upPinsAndRecords()
    {
        RecordingHost host;
        TunnelPolicy policy(host);
        QVERIFY(policy.run(request(Command::up, true), kOwner).done());
        // The configuration handed to raise() has the address where config() had the host name. A
        // tunnel that had to look the name up itself would need DNS that the rules may block.
        QVERIFY2(host.lastConfig.find("Endpoint = 192.0.2.1:51820") != std::string::npos, host.lastConfig.c_str());
        const auto record = recordIn(host);
        QVERIFY(record);
        QVERIFY(record->owner == kOwner.account);
        // The 8 is what raise() gave, so the identity was read after the raise. A missing index
        // becomes 0 and fails.
        QCOMPARE(record->index.value_or(0), 8);
        QCOMPARE(record->traffic.fwmark, 51820u);
        QVERIFY(record->endpoints == std::vector{kEndpoint});
    }

    // Who may do what, once a tunnel is the owner's: the same on both
    // platforms, whatever the platform's own gate (polkit, the console).
    void callers_data()
    {
        // The tunnel in these rows is the one lay() records for the owner, behind its rules.
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("who"); // 0 the owner, 1 another user, 2 an administrator
        QTest::addColumn<Outcome>("outcome");
        QTest::addRow("another user takes it down") << Command::down << 1 << Outcome::anotherUsersTunnel;
        QTest::addRow("another user lifts the switch") << Command::killSwitchOff << 1 << Outcome::anotherUsersTunnel;
        QTest::addRow("another user changes it") << Command::change << 1 << Outcome::anotherUsersTunnel;
        QTest::addRow("another user cleans up") << Command::cleanup << 1 << Outcome::anotherUsersTunnel;
        QTest::addRow("another user raises over it") << Command::up << 1 << Outcome::anotherUsersTunnel;
        QTest::addRow("the owner takes it down") << Command::down << 0 << Outcome::done;
        QTest::addRow("an administrator takes it down") << Command::down << 2 << Outcome::done;
        QTest::addRow("an administrator lifts the switch") << Command::killSwitchOff << 2 << Outcome::done;
    }
    void callers()
    {
        QFETCH(Command, command);
        QFETCH(int, who);
        QFETCH(Outcome, outcome);
        RecordingHost host;
        lay(host, Before::guardedTunnel);
        TunnelPolicy policy(host);
        // Any number but 0 and 1 means the administrator.
        const Caller caller = who == 0 ? kOwner : who == 1 ? kOther : kRoot;
        const tunnel::Reply reply = policy.run(request(command, true), caller);
        QVERIFY2(reply.outcome == outcome, reply.text.c_str());
        // A refusal must come before the first change: nothing in the journal, and the old rules
        // still in force. What a permitted command does is compared in commands().
        if (outcome != Outcome::done) {
            QCOMPARE(host.calls, QStringList());
            QCOMPARE(rulesIn(host), QStringLiteral("to 192.0.2.7:51820, told"));
        }
    }

    // A record an earlier version wrote, or one that cannot be read, leaves
    // the tunnel to administrators alone.
    void anUnreadableOwnerLeavesItToAdministrators()
    {
        RecordingHost host;
        lay(host, Before::guardedTunnel);
        // There is no "owner=" in this text, so it reads as a record with no account. No user
        // matches that, not even the one who raised the tunnel.
        host.records[kName] = "raised\n";
        TunnelPolicy policy(host);
        // The refusal leaves the record and the tunnel alone, so the administrator's down on the
        // next line meets the same state.
        QCOMPARE(policy.run(request(Command::down), kOwner).outcome, Outcome::anotherUsersTunnel);
        QCOMPARE(policy.run(request(Command::down), kRoot).outcome, Outcome::done);
    }

    // What anyone is told: whether a tunnel is up and kept for them, whether
    // the switch holds (the rules themselves are looked at); how long the
    // host has been silent only the owner and administrators.
    void status_data()
    {
        QTest::addColumn<int>("who");
        QTest::addColumn<bool>("flushed");
        // The whole text is compared, so the order of the keys matters, and so does a key that is
        // left out: another user gets no "handshakeAge" at all, where a null would already say
        // that there is one.
        QTest::addColumn<QString>("line");
        QTest::addRow("the owner") << 0 << false
                                   << R"({"interface":"up","kept":true,"killSwitch":true,"handshakeAge":12})";
        QTest::addRow("another user") << 1 << false << R"({"interface":"up","kept":false,"killSwitch":true})";
        // "kept" speaks of the one who asks. The administrator may see the handshake, but the
        // tunnel is kept for the owner, so it is false.
        QTest::addRow("an administrator")
            << 2 << false << R"({"interface":"up","kept":false,"killSwitch":true,"handshakeAge":12})";
        // The record still says the switch is on. The answer is false because the policy asks
        // rulesHold() and does not trust the record.
        QTest::addRow("the rules flushed")
            << 0 << true << R"({"interface":"up","kept":true,"killSwitch":false,"handshakeAge":12})";
    }
    void status()
    {
        QFETCH(int, who);
        QFETCH(bool, flushed);
        QFETCH(QString, line);
        RecordingHost host;
        lay(host, Before::guardedTunnel);
        host.flushed = flushed;
        TunnelPolicy policy(host);
        const tunnel::Reply reply = policy.run(request(Command::status), who == 0 ? kOwner : who == 1 ? kOther : kRoot);
        QVERIFY(reply.done());
        QCOMPARE(QString::fromStdString(reply.text), line);
        // A status changes nothing, even when it finds the rules flushed: putting them back is the
        // work of keepKillSwitch().
        QCOMPARE(host.calls, QStringList());
    }

    // A service that starts again, or finds its rules flushed, puts back
    // what the record says holds, and nothing when it holds already or
    // nothing should.
    void theRulesComeBack_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("tablesGone"); // the tunnel's own tables, too
        QTest::addColumn<QStringList>("calls");
        QTest::addRow("a guarded tunnel, rules gone") << Before::guardedTunnel << true << false
                                                      << QStringList{"install to 192.0.2.7:51820, told"};
        // The tunnel's own tables are repaired first, then the policy's rules.
        QTest::addRow("a flush: the tunnel's own tables too")
            << Before::guardedTunnel << true << true
            << QStringList{"tunnel tables", "install to 192.0.2.7:51820, told"};
        // The two repairs are independent: rules that hold are not installed again because the
        // tables had to be.
        QTest::addRow("only the tunnel's own tables gone") << Before::guardedTunnel << false << true
                                                           << QStringList{"tunnel tables"};
        // The host would put the tables back if asked, so an empty journal shows that it was not
        // asked while no tunnel is up.
        QTest::addRow("no tunnel: its tables are not looked for") << Before::guardedNoTunnel << false << true
                                                                  << QStringList{};
        // Rules come back without a tunnel too. In the middle of a change they are all that blocks
        // the traffic.
        QTest::addRow("a change, rules gone") << Before::changing << true << false
                                              << QStringList{"install agents 198.51.100.9:5000"};
        QTest::addRow("rules that hold") << Before::guardedTunnel << false << false << QStringList{};
        // Without a guard in the record the look ends early, and even the missing tables of a live
        // tunnel are left alone.
        QTest::addRow("no switch") << Before::tunnel << true << true << QStringList{};
    }
    void theRulesComeBack()
    {
        QFETCH(Before, before);
        QFETCH(bool, gone);
        QFETCH(bool, tablesGone);
        QFETCH(QStringList, calls);
        RecordingHost host;
        lay(host, before);
        if (gone)
            host.installed.reset();
        host.tunnelTablesGone = tablesGone;
        TunnelPolicy policy(host);
        // No value means there was nothing to do, which is what the next lines hold against the
        // journal. A value says whether the repair worked.
        const auto said = policy.keepKillSwitch(kName);
        QCOMPARE(host.calls, calls);
        QCOMPARE(said.has_value(), !calls.isEmpty());
        QVERIFY(!said || said->putBack);
        QCOMPARE(host.locks, 0);
    }

    // The record reads back what it wrote, and what an earlier version of
    // either platform wrote.
    void records_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("guard");
        // With no "guard" line the switch reads as off. The owner is a bare number, taken as a
        // user id.
        QTest::addRow("Linux, before") << "owner=4321\nindex=7\nkind=tun\ntable=51820\n" << "uid 4321" << "none";
        QTest::addRow("Linux, an old one") << "raised\n" << "no account" << "none";
        QTest::addRow("Windows, before, guarded")
            << "owner=S-1-5-21-1-2-3-1001\r\nendpoints=192.0.2.1:51820\r\nguard=on\r\n" << "S-1-5-21-1-2-3-1001"
            << "to 192.0.2.1:51820";
        QTest::addRow("Windows, no owner") << "owner=\r\nendpoints=\r\n" << "no account" << "none";
        // A value that is neither a number nor a Windows SID gives no account. The text is dropped
        // and not kept as a name.
        QTest::addRow("an owner that is neither") << "owner=root; rm -rf /\n" << "no account" << "none";
        // The guard's lists are written apart from the tunnel's endpoints. An empty
        // "guard-endpoints" is a valid part of rules that let just the agent through.
        QTest::addRow("a change")
            << "owner=4321\nguard=on\nguard-endpoints=\nguard-agents=198.51.100.9:5000\n" << "uid 4321"
            << "agents 198.51.100.9:5000";
    }
    void records()
    {
        QFETCH(QString, text);
        QFETCH(QString, owner);
        QFETCH(QString, guard);
        const TunnelRecord read = service::readTunnelRecord(text.toStdString());
        QCOMPARE(QString::fromStdString(read.owner.describe()), owner);
        QCOMPARE(QString::fromStdString(read.guard ? describe(*read.guard) : "none"), guard);
        // Whatever form the text had, it is written again in the present form and must read back
        // as the same record, so an old record loses nothing when the service rewrites it.
        const TunnelRecord again = service::readTunnelRecord(service::tunnelRecordText(read));
        QVERIFY(again.owner == read.owner);
        QVERIFY(again.index == read.index && again.kind == read.kind && again.endpoints == read.endpoints);
        QVERIFY(again.traffic.sameMarks(read.traffic));
        QVERIFY(again.guard == read.guard);
    }

    // "Always require VPN" and "Allow local network": what goes in, from
    // which state, and who may turn them off. Each row runs its commands in
    // turn; the last one's outcome and the rules after it are compared.
    void theSettings_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<QStringList>("commands"); // "who: command"
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("rules");
        const int done = int(Outcome::done);
        const int another = int(Outcome::anotherUsersTunnel);
        const QString lockdown = "services 203.0.113.5:443 with lookups";
        QTest::addRow("lockdown with nothing up") << Before::nothing << QStringList{"owner: lockdown on"} << done
                                                  << lockdown;
        // The hosts a user names are added after the build's own address and do not replace it.
        QTest::addRow("lockdown with the catalogue's hosts")
            << Before::nothing << QStringList{"owner: lockdown on", "owner: hosts"} << done
            << "services 203.0.113.5:443,198.51.100.20:5000 with lookups";
        QTest::addRow("lockdown beside a guarded tunnel")
            << Before::guardedTunnel << QStringList{"owner: lockdown on"} << done
            << "to 192.0.2.7:51820, told; " + lockdown;
        // Without the tunnel's endpoint in the rules, lockdown would cut off the tunnel it is
        // there to require. The endpoint comes from the record and the mark from the tunnel.
        QTest::addRow("lockdown beside an unguarded tunnel: its packets pass")
            << Before::tunnel << QStringList{"owner: lockdown on"} << done << "to 192.0.2.7:51820, told; " + lockdown;
        QTest::addRow("the tunnel's down leaves the lockdown")
            << Before::guardedTunnel << QStringList{"owner: lockdown on", "owner: down"} << done << lockdown;
        // The rules read the same as before the switch went off. The tunnel is still up, and under
        // lockdown its packets have to be let through whether the switch is on or not.
        QTest::addRow("the kill switch off leaves the lockdown")
            << Before::guardedTunnel << QStringList{"owner: lockdown on", "owner: killswitch off"} << done
            << "to 192.0.2.7:51820, told; " + lockdown;
        // The request does not ask for the switch, but the rules after it name the new endpoint
        // and its marks all the same.
        QTest::addRow("an up under lockdown is guarded")
            << Before::nothing << QStringList{"owner: lockdown on", "owner: up"} << done
            << "to 192.0.2.1:51820, told; " + lockdown;
        QTest::addRow("lockdown off by its owner") << Before::nothing
                                                   << QStringList{"owner: lockdown on", "owner: lockdown off"} << done
                                                   << "none";
        QTest::addRow("lockdown off by another user")
            << Before::nothing << QStringList{"owner: lockdown on", "other: lockdown off"} << another << lockdown;
        QTest::addRow("lockdown off by root") << Before::nothing
                                              << QStringList{"owner: lockdown on", "root: lockdown off"} << done
                                              << "none";
        // Hosts are a part of lockdown; without it there are no rules to add them to, so the
        // command is refused and not kept for later.
        QTest::addRow("hosts with no lockdown") << Before::nothing << QStringList{"owner: hosts"}
                                                << int(Outcome::refused) << "none";
        QTest::addRow("the hosts go with the lockdown")
            << Before::nothing
            << QStringList{"owner: lockdown on", "owner: hosts", "owner: lockdown off", "other: lockdown on"} << done
            << lockdown;
        QTest::addRow("another user's hosts under lockdown")
            << Before::nothing << QStringList{"owner: lockdown on", "other: hosts"} << another << lockdown;
        // The setting is kept, but it is an opening in rules that something else puts up. Alone it
        // installs none.
        QTest::addRow("local network alone holds nothing")
            << Before::nothing << QStringList{"owner: local-network on"} << done << "none";
        QTest::addRow("local network with the kill switch")
            << Before::guardedTunnel << QStringList{"owner: local-network on"} << done
            << "to 192.0.2.7:51820, told; local 192.168.1.0/24,fe80::/64";
        QTest::addRow("local network with lockdown")
            << Before::nothing << QStringList{"owner: lockdown on", "owner: local-network on"} << done
            << lockdown + "; local 192.168.1.0/24,fe80::/64";
        // The setting has an owner of its own, whoever turned it on, and the refusal leaves the
        // prefixes in the rules.
        QTest::addRow("local network off by another user")
            << Before::guardedTunnel << QStringList{"owner: local-network on", "other: local-network off"}
            << another << "to 192.0.2.7:51820, told; local 192.168.1.0/24,fe80::/64";
        QTest::addRow("local network off by its owner")
            << Before::guardedTunnel << QStringList{"owner: local-network on", "owner: local-network off"} << done
            << "to 192.0.2.7:51820, told";
    }
    void theSettings()
    {
        QFETCH(Before, before);
        QFETCH(QStringList, commands);
        QFETCH(int, outcome);
        QFETCH(QString, rules);
        RecordingHost host;
        lay(host, before);
        TunnelPolicy policy(host);
        tunnel::Reply reply;
        for (const QString &line : commands) {
            // "owner: lockdown on" splits into the caller "owner" and the words "lockdown" and
            // "on".
            const QString who = line.section(": ", 0, 0);
            const QStringList words = line.section(": ", 1).split(' ');
            const Caller &caller = who == "owner" ? kOwner : who == "other" ? kOther : kRoot;
            std::vector<std::string> asked;
            for (const QString &word : words)
                asked.push_back(word.toStdString());
            if (words.first() == "hosts")
                asked.push_back("198.51.100.20:5000");
            asked.push_back(kName);
            // The words go through the real parser, so these rows cover the command line's form
            // too. The second argument is the configuration, which just an up has.
            auto parsed = tunnel::readRequest(asked, words.first() == "up" ? config() : std::string());
            QVERIFY2(parsed, qPrintable(line));
            reply = policy.run(*parsed, caller);
        }
        QCOMPARE(int(reply.outcome), outcome);
        QCOMPARE(rulesIn(host), rules);
        QCOMPARE(host.locks, 0);
    }

    // The status says what holds: blocking while rules hold with no tunnel
    // up, the settings, and the prefixes let through.
    void theStatusTellsTheSettings()
    {
        RecordingHost host;
        TunnelPolicy policy(host);
        // The name is added as the last word, as the parser expects it.
        const auto ask = [&](const std::vector<std::string> &words) {
            std::vector<std::string> asked = words;
            asked.push_back(kName);
            return policy.run(*tunnel::readRequest(asked, {}), kOwner);
        };
        // Settings that are off and rules that do not hold are left out of the text, where they
        // could have been given as false.
        QCOMPARE(QString::fromStdString(ask({"status"}).text),
                 R"({"interface":"absent","kept":false,"killSwitch":false})");
        QVERIFY(ask({"lockdown", "on"}).done());
        QVERIFY(ask({"local-network", "on"}).done());
        // Taken after the settings went in, since installing their rules does look the names up.
        // The two statuses below must not add to it.
        const int looked = host.lookups;
        // The addresses the service found for the build's names, which the
        // window's own lookups cannot reach now; a status asks no DNS.
        const QString blocked = R"({"interface":"absent","kept":false,"killSwitch":false,"blocking":true,)"
                                R"("alwaysRequireVpn":true,"localNetwork":true,"allowedLocal":["192.168.1.0/24","fe80::/64"],)"
                                R"("serviceHosts":{"api.brontavia.test":["203.0.113.5"]}})";
        QCOMPARE(QString::fromStdString(ask({"status"}).text), blocked);
        QCOMPARE(QString::fromStdString(ask({"status"}).text), blocked);
        QCOMPARE(host.lookups, looked);
        // The links change: the watcher's look makes the rules follow them.
        host.prefixes = {"10.5.0.0/16"};
        // The rules are there and not flushed, but their prefixes no longer match the links, and
        // that alone is a reason to install them again.
        const auto followed = policy.keepKillSwitch(kName);
        QVERIFY(followed && followed->putBack);
        QCOMPARE(QString::fromStdString(followed->line),
                 "The local network the rules let through follows the links: 10.5.0.0/16");
        QCOMPARE(rulesIn(host), "services 203.0.113.5:443 with lookups; local 10.5.0.0/16");
        // The rules now match the links, so a second look does nothing; otherwise the watcher
        // would install them again on each of its looks.
        QVERIFY(!policy.keepKillSwitch(kName));
        // A flush takes them; they come back, with the settings' parts.
        host.installed.reset();
        QVERIFY(policy.keepKillSwitch(kName));
        QCOMPARE(rulesIn(host), "services 203.0.113.5:443 with lookups; local 10.5.0.0/16");
        // A restarted service (a new policy) reads the kept settings.
        TunnelPolicy again(host);
        // The new policy has only what the host stored to go by. With the rules taken away it has
        // to build them again from the kept settings.
        host.installed.reset();
        QVERIFY(again.keepKillSwitch(kName));
        QCOMPARE(rulesIn(host), "services 203.0.113.5:443 with lookups; local 10.5.0.0/16");
        // Off, the window looks its names up itself again.
        QVERIFY(ask({"lockdown", "off"}).done());
        // The local network setting is still on; the addresses vanish from the status because they
        // belong to lockdown.
        QVERIFY(!QString::fromStdString(ask({"status"}).text).contains("serviceHosts"));
    }

    // The status names the addresses the rules in force let through: a
    // later look that finds another changes nothing until the rules go in
    // again.
    void theStatusNamesWhatTheRulesLetThrough()
    {
        RecordingHost host;
        TunnelPolicy policy(host);
        const auto ask = [&](const std::vector<std::string> &words) {
            std::vector<std::string> asked = words;
            asked.push_back(kName);
            return policy.run(*tunnel::readRequest(asked, {}), kOwner);
        };
        // Takes the text from this key to the end, closing braces included, which works as long as
        // the key is the last one. Without the key it gives an empty string.
        const auto named = [&] {
            const QString status = QString::fromStdString(ask({"status"}).text);
            const qsizetype at = status.indexOf("\"serviceHosts\"");
            return at < 0 ? QString() : status.mid(at);
        };
        QVERIFY(ask({"lockdown", "on"}).done());
        QCOMPARE(named(), R"("serviceHosts":{"api.brontavia.test":["203.0.113.5"]}})");
        host.apiAddress = "203.0.113.6";
        QVERIFY(!policy.keepKillSwitch(kName));
        QCOMPARE(rulesIn(host), "services 203.0.113.5:443 with lookups");
        QCOMPARE(named(), R"("serviceHosts":{"api.brontavia.test":["203.0.113.5"]}})");
        // Taking the rules away forces an install. It looks the name up again, and the rules and
        // the status move to the new address together.
        host.installed.reset();
        QVERIFY(policy.keepKillSwitch(kName));
        QCOMPARE(rulesIn(host), "services 203.0.113.6:443 with lookups");
        QCOMPARE(named(), R"("serviceHosts":{"api.brontavia.test":["203.0.113.6"]}})");
    }

    // The settings as kept read back; hosts are bounded and strict.
    void settingsReadBack_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("taken");
        QTest::addRow("two hosts") << "hosts 198.51.100.20:5000,[2001:db8::5]:5000" << true;
        // A dash stands for an empty list, so the list of hosts can be emptied without an empty
        // word.
        QTest::addRow("none") << "hosts -" << true;
        QTest::addRow("a name") << "hosts vpn.example:5000" << false;
        QTest::addRow("twice the same") << "hosts 198.51.100.20:5000,198.51.100.20:5000" << false;
        QTest::addRow("an empty item") << "hosts 198.51.100.20:5000," << false;
        QTest::addRow("nft syntax") << "hosts 1.2.3.4:5;flush" << false;
        QString many;
        for (int i = 0; i <= int(tunnel::kMaxHosts); ++i)
            many += (many.isEmpty() ? "" : ",") + QStringLiteral("10.0.%1.%2:5000").arg(i / 200).arg(i % 200 + 1);
        QTest::addRow("one too many") << "hosts " + many << false;
        QTest::addRow("lockdown maybe") << "lockdown maybe" << false;
        QTest::addRow("local-network off") << "local-network off" << true;
    }
    void settingsReadBack()
    {
        QFETCH(QString, words);
        QFETCH(bool, taken);
        std::vector<std::string> asked;
        for (const QString &word : words.split(' '))
            asked.push_back(word.toStdString());
        asked.push_back(kName);
        const auto parsed = tunnel::readRequest(asked, {});
        QCOMPARE(bool(parsed), taken);
        if (!parsed)
            return;
        // Writing the request out gives back the very words it was read from, so one side can send
        // a request and the other read it without a change in meaning.
        QCOMPARE(tunnel::requestWords(*parsed), asked);
        service::Intents intents;
        intents.lockdown = true;
        intents.lockdownOwner = kOwner.account;
        intents.localNetwork = true;
        // Rows that are not about hosts bring an empty list here, which has to survive the trip as
        // well.
        intents.hosts = parsed->hosts;
        const service::Intents again = service::readIntents(service::intentsText(intents));
        QVERIFY(again.lockdown && again.localNetwork && again.lockdownOwner == kOwner.account);
        // This owner was left unset while lockdown has one. It must read back as unknown and not
        // pick up the other setting's owner.
        QVERIFY(!again.localNetworkOwner.known());
        QVERIFY(again.hosts == parsed->hosts);
    }
};

// The test needs no display, so it runs with an application that has no GUI. The class is declared
// in this source file, which is why moc's output is included after it.
BRONTAVIA_GUILESS_TEST_MAIN(TestTunnelPolicy)
#include "tst_tunnel_policy.moc"
