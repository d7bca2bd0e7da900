#pragma once

#include "tunnel_protocol/tunnel_request.h"

// The helper's commands. Each answers an exit code (tunnel::kDone,
// kFailed, kRefused) and writes one line for the caller: the reason of a
// failure on standard error, the status on standard output.
//
// The helper acts only on what it raised: an up records the interface in the
// root-only run folder before anything else, and down, cleanup and the kill
// switch refuse a name without that record, so a container bridge, another
// VPN's interface or another WireGuard set-up of the same name is never
// touched. An up refuses a name that is already an interface it did not raise.
namespace tunnel {

int run(const Request &request);

// Raises the tunnel from the configuration, checked again here, kept only in
// the root-only run folder; with the kill switch when asked.
int up(const std::string &name, const std::string &config, bool killSwitch);
// Takes the tunnel and the kill switch down. Reads only the root-only copy.
int down(const std::string &name);
// Removes everything a crash can leave: the interface, its routes and rules,
// its DNS entries, the kill switch and the run folder's files.
int cleanup(const std::string &name);
int killSwitch(const std::string &name, bool on);
// The first step of a location change behind the kill switch: the rules
// become, in one transaction, rules that let out nothing but the next host's
// agent (TCP to agent), and the tunnel goes down behind them. The next up
// replaces them with its own, so the drop policy holds from the first step
// of the change to the last. Refused when no kill switch holds.
int change(const std::string &name, const AddressPort &agent);
// statusLine(); needs no root.
int status(const std::string &name);

} // namespace tunnel
