#pragma once

#include "tunnel_protocol/tunnel_request.h"

#include <functional>
#include <optional>
#include <string>

// The tunnel's privileged commands, as the tunnel service runs them (and the
// same program run once by root, for tests and for an administrator's hands).
// Each answers a Reply: tunnel::kDone, kFailed or kRefused, with the status
// or the reason of a failure as its text.
//
// They act only on what they raised: an up records the interface (its owner,
// then its index and kind) in the root-only run folder before anything else,
// and nothing is done to an interface of that name unless it is still the
// recorded one, so a container bridge, another VPN's interface or another
// WireGuard set-up that took the name is never touched. Who may ask for what
// is the service's to decide; these commands only carry it out.
namespace tunnel {

// Hands a command's reply to whoever asked.
using Answer = std::function<void(const Reply &)>;
// What a command has left to do once its caller has the reply: bookkeeping
// nobody waits for.
using Afterwards = std::function<void()>;

// caller: the account asking; an up records it as the tunnel's owner.
// answer is called once, as soon as the reply is known; the command's
// bookkeeping runs after it, and commands still run one at a time.
void run(const Request &request, unsigned caller, const Answer &answer);

// Raises the tunnel from the configuration, checked again here, kept only in
// the root-only run folder; with the kill switch when asked. A failure leaves
// the rules that held before it, never fewer. Without the kill switch, the
// routing table wg-quick chose is recorded in afterwards.
Reply up(const std::string &name, const std::string &config, bool killSwitch, unsigned owner, Afterwards &afterwards);
// Takes the tunnel and the kill switch down. Reads only the root-only copy.
Reply down(const std::string &name);
// Removes everything a crash can leave: the interface, wg-quick's routing
// rules and tables, its DNS entries, the kill switch and the run folder's files.
Reply cleanup(const std::string &name);
Reply killSwitch(const std::string &name, bool on);
// The first step of a location change behind the kill switch: the rules
// become, in one transaction, rules that let out nothing but the next host's
// agent (TCP to agent), and the tunnel goes down behind them. The next up
// replaces them with its own, so the drop policy holds from the first step
// of the change to the last. Refused when no kill switch holds.
Reply change(const std::string &name, const AddressPort &agent);
// statusLine(); with the handshake's age and the rules' real state as root.
// "kept" says whether the tunnel is the caller's own: another user's tunnel
// is none of this caller's window's business.
Reply status(const std::string &name, unsigned caller);

// The account recorded as having raised the tunnel; nothing when no tunnel
// (nor kill switch) of ours has that name.
std::optional<unsigned> raisedBy(const std::string &name);

// Puts the kill switch's rules back when they should hold and are gone or
// changed (a firewall service's restart flushes the whole ruleset). Answers
// what it did, for the log: nothing when there was nothing to do.
std::optional<std::string> restoreKillSwitch(const std::string &name);

} // namespace tunnel
