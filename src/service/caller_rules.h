#pragma once

#include "core/result.h"
#include "service/caller.h"
#include "service/problem.h"
#include "tunnel_protocol/tunnel_request.h"

#include <string>

// Who may ask the tunnel service for what, on both platforms. The service
// decides by who the caller is, never by which program it runs: any user can
// start our client with plug-ins of their own.
namespace callerrules {

using service::Account;
using service::Caller;

// Whom the Windows service talks to at all: the user at the machine's
// console, and administrators. A user of another session (switched away,
// or over Remote Desktop while someone else sits at the machine) is turned
// away before a byte is read. On Linux polkit answers the same question for
// every change.
Result<void, std::string> mayCall(const Caller &caller);

// What the caller may do to the tunnel, given the account recorded as having
// raised it (nothing when no tunnel of ours is recorded; a record whose
// owner cannot be read leaves the tunnel to administrators). Anyone may ask
// the status and raise the tunnel when none is recorded; taking it down,
// cleaning up after it, switching its kill switch, a location change, or
// raising it anew over a recorded one is for the account that raised it or
// an administrator.
// A refusal is askerUnknown or anotherUsersTunnel.
service::Done mayAct(tunnel::Command command, const Caller &caller, const std::optional<Account> &owner);

} // namespace callerrules
