#pragma once

#include "core/result.h"

#include <optional>
#include <string>
#include <vector>

// What the client may ask of its privileged half, and nothing more: the Linux
// root helper (brontavia-tunnel, from its argument list and standard input)
// and the Windows tunnel service (brontavia-service, from its named pipe)
// read every request through this one reader, and check a configuration with
// the same allow-list before anything runs.
//
//   up [--kill-switch] NAME     the configuration follows
//   down NAME
//   status NAME
//   cleanup NAME
//   killswitch on|off NAME
//   change AGENT NAME           AGENT: the next host's agent, ADDRESS:PORT
//   lockdown on|off NAME        "Always require VPN": the rules hold with no tunnel up
//   local-network on|off NAME   "Allow local network": the links' own prefixes pass
//   hosts LIST NAME             the catalogue's agents, ADDRESS:PORT,...  ("-": none),
//                               which "Always require VPN" lets out
//   outside show NAME           the caller's apps outside the VPN (Linux)
//   outside set NAME            the caller's list follows: desktop-file ids, one a line
//   outside launch NAME         the caller's own process, outside the VPN from now on
namespace tunnel {

enum class Command {
    up,
    down,
    status,
    cleanup,
    killSwitchOn,
    killSwitchOff,
    change,
    lockdownOn,
    lockdownOff,
    localNetworkOn,
    localNetworkOff,
    hosts,
    outsideShow,
    outsideSet,
    outsideLaunch,
};

// At most this many apps in one user's list.
inline constexpr size_t kMaxOutsideApps = 256;

// An address and a port: "1.2.3.4:5" or "[2001:db8::1]:5", read strictly
// (no names, port 1-65535).
struct AddressPort {
    std::string address; // no brackets
    bool ipv6 = false;
    unsigned port = 0;
    bool operator==(const AddressPort &) const = default;
};
std::optional<AddressPort> parseAddressPort(const std::string &text);
std::string addressPortText(const AddressPort &where);

struct Request {
    Command command = Command::status;
    std::string name;
    bool killSwitch = false; // up: guarded by the kill switch from the start
    std::string config;      // up: the configuration as it was sent; outside set: the list
    AddressPort agent;       // change: the one place the rules let out
    std::vector<AddressPort> hosts; // hosts: at most kMaxHosts, no two alike
    // How long the asker waits for the reply, from when it sent the request:
    // a request still waiting for its turn after that is dropped, not run.
    // Sent on the socket and the pipe, never on the command line.
    std::optional<unsigned> withinMs;
};

// What became of a request, as the service answers it and the window decides
// by: the reply's text is only the detail, for the log. The number is what
// the reply's first line carries; a window that knows only 0 (done) and
// anything else (failed, with the text) still reads every reply.
enum class Outcome : int {
    done = 0,                 // carried out; a status's text is its status line
    failed = 1,               // a step of the command failed on this system; the detail says which
    refused = 2,              // not a request the service takes: the usage, another name, too long
    badConfiguration = 10,    // the configuration is outside what the tunnel may be raised from
    notAllowed = 11,          // the caller may not change the tunnel (polkit's no, not at the console)
    askerUnknown = 12,        // who the caller is, or whether they may, could not be found out
    anotherUsersTunnel = 13,  // the tunnel or its switch belongs to another account
    notOurs = 14,             // the interface of that name is not one the service raised
    noKillSwitch = 15,        // a location change behind the switch, with no switch holding
    noTunnel = 16,            // nothing to guard: the switch needs a tunnel
    wireguardMissing = 17,    // this system has no WireGuard to raise the tunnel with
    firewallUnavailable = 18, // this system's firewall cannot hold the kill switch
    notRunning = 19,          // the service could not be reached (the window's own)
    // A kind added after notRunning takes the next number: outcomeOf reads the two runs.
};

// The reply's number read back: an unknown one is a failure.
Outcome outcomeOf(int number);
// The exit code of the command run by hand: 0 done, 2 refused (the request or
// the caller), 1 a failure on this system.
int exitCode(Outcome outcome);
// "badConfiguration": the outcome's name, for log lines.
const char *outcomeName(Outcome outcome);

inline constexpr size_t kMaxConfig = 64 * 1024;
// How many of the catalogue's agents a hosts request may name.
inline constexpr size_t kMaxHosts = 64;

// "a:p,b:p" read strictly: every item an ADDRESS:PORT, none twice, at most
// kMaxHosts; "-" is the empty list. Nothing when any item is not.
std::optional<std::vector<AddressPort>> parseHostList(const std::string &text);
std::string hostListText(const std::vector<AddressPort> &hosts);

// The commands' summary, for a refused request.
std::string usage();

// The one tunnel either platform's service raises. A single fixed name leaves
// no room for names other software uses (wg0, tun0, a Wi-Fi link's name with
// a dot that resolvconf would cut), for a second tunnel beside ours, or, on
// Windows, for device names (NUL, COM1).
inline constexpr char kTunnelName[] = "Brontavia";

// Whether name is that tunnel; a refusal says why not.
Result<void, std::string> serviceTunnelName(const std::string &name);

// A plain interface name, as wg-quick and WireGuard for Windows name a tunnel
// after its file: [a-zA-Z0-9_=+.-]{1,15}, never "." or "..".
bool plainInterfaceName(const std::string &name);

// The request the words name; body is the configuration of an up. A refusal
// says why (the usage, or a configuration longer than 64 KiB).
Result<Request, std::string> readRequest(const std::vector<std::string> &words, std::string body);

// The words of a request, as the helper's argument list takes them.
std::vector<std::string> requestWords(const Request &request);

// The configuration checked against the allow-list and written back in its
// one spelling, or "refused WireGuard configuration: <why>".
Result<std::string, std::string> checkedConfiguration(const std::string &text);

// What status prints: {"interface":"absent|down|up","kept":bool,"killSwitch":bool},
// and, when the caller may read the tunnel's handshakes (root, the service),
// "handshakeAge": the seconds since the last one, or null before the first.
enum class Link { absent, down, up };
struct HandshakeAge {
    std::optional<long long> seconds; // nothing: no handshake yet
};
// What holds besides the tunnel's own switch. "blocking":true whenever the
// rules hold with no tunnel up; "alwaysRequireVpn" and "localNetwork" with
// "allowedLocal" (the prefixes let through, as "10.1.2.0/24") whenever
// either setting is on; with "Always require VPN", "serviceHosts": each
// name of the service API's and the IP lookup's hosts with the addresses
// the service found for it, {"api.example":["192.0.2.7","2001:db8::7"]}.
struct Protection {
    bool alwaysRequireVpn = false;
    bool localNetwork = false;
    bool blocking = false;
    std::vector<std::string> allowedLocal;
    std::vector<std::pair<std::string, std::string>> serviceHosts; // (name, address)
};
// killSwitchAvailable false adds "killSwitchAvailable":false: the service
// cannot hold a kill switch on this system at all.
std::string statusLine(Link link, bool kept, bool killSwitch, std::optional<HandshakeAge> handshake = std::nullopt,
                       bool killSwitchAvailable = true, const Protection &protection = {});

// The named pipe's framing (Windows). Each way a frame is "<bytes>\n"
// followed by that many bytes. A request's payload is the words on the first
// line and the configuration after it; a reply's is "<exit code>\n<text>".
// The caller closes its end once it has the reply.
std::string frame(const std::string &payload);
enum class FrameState { incomplete, complete, tooLong, broken };
// Whether data holds one whole frame of at most limit bytes (and nothing
// after it); its payload when it does.
FrameState readFrame(const std::string &data, size_t limit, std::string *payload);

// The words go first, after "--within=<ms>" when the request says how long
// its asker waits.
std::string pipeRequest(const Request &request);
// The payload of a frame once its length line has been read.
Result<Request, std::string> readPipePayload(const std::string &payload);
inline constexpr size_t kMaxPipePayload = kMaxConfig + 256;

struct Reply {
    Outcome outcome = Outcome::failed;
    std::string text;

    bool done() const { return outcome == Outcome::done; }
};
std::string pipeReply(const Reply &reply);
Result<Reply, std::string> readPipeReply(const std::string &message);

} // namespace tunnel
