#pragma once

// brontavia --outside-vpn -- COMMAND [ARGS]: starts COMMAND outside the VPN.
// The tunnel service moves this very process (as it was when it connected)
// into a cgroup of its own whose sockets pass the kill switch and take the
// machine's own route; once it has said so, the process becomes COMMAND.
// Nothing of the window starts. Answers the exit code when COMMAND could
// not be started.
namespace outsidelaunch {

inline constexpr char kArgument[] = "--outside-vpn";

int run(int argc, char *argv[]);

} // namespace outsidelaunch
