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
namespace tunnel {

enum class Command { up, down, status, cleanup, killSwitchOn, killSwitchOff, change };

// An address and a port: "1.2.3.4:5" or "[2001:db8::1]:5", read strictly
// (no names, port 1-65535).
struct AddressPort {
    std::string address; // no brackets
    bool ipv6 = false;
    unsigned port = 0;
};
std::optional<AddressPort> parseAddressPort(const std::string &text);
std::string addressPortText(const AddressPort &where);

struct Request {
    Command command = Command::status;
    std::string name;
    bool killSwitch = false; // up: guarded by the kill switch from the start
    std::string config;      // up: the configuration as it was sent
    AddressPort agent;       // change: the one place the rules let out
};

// The exit codes of a command: done, failed, refused input.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kRefused = 2;

inline constexpr size_t kMaxConfig = 64 * 1024;

// The Windows service's failure when WireGuard for Windows is not there; the
// window tells the user what to install.
inline constexpr char kWireguardMissing[] = "WireGuard for Windows is not installed";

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
// killSwitchAvailable false adds "killSwitchAvailable":false: the service
// cannot hold a kill switch on this system at all.
std::string statusLine(Link link, bool kept, bool killSwitch, std::optional<HandshakeAge> handshake = std::nullopt,
                       bool killSwitchAvailable = true);

// The named pipe's framing (Windows). Each way a frame is "<bytes>\n"
// followed by that many bytes. A request's payload is the words on the first
// line and the configuration after it; a reply's is "<exit code>\n<text>".
// The caller closes its end once it has the reply.
std::string frame(const std::string &payload);
enum class FrameState { incomplete, complete, tooLong, broken };
// Whether data holds one whole frame of at most limit bytes (and nothing
// after it); its payload when it does.
FrameState readFrame(const std::string &data, size_t limit, std::string *payload);

std::string pipeRequest(const Request &request);
// The payload of a frame once its length line has been read.
Result<Request, std::string> readPipePayload(const std::string &payload);
inline constexpr size_t kMaxPipePayload = kMaxConfig + 256;

struct Reply {
    int code = kFailed;
    std::string text;
};
std::string pipeReply(const Reply &reply);
Result<Reply, std::string> readPipeReply(const std::string &message);

} // namespace tunnel
