#pragma once

#include "core/result.h"
#include "tunnel_protocol/tunnel_request.h"

#include <optional>
#include <string>

// Who may ask the tunnel service for what. The service decides by who the
// caller is (its token and its session), never by which program it runs:
// any user can start our brontavia.exe with plug-ins of their own.
namespace callerrules {

struct Caller {
    std::string sid;            // the caller's account, "S-1-5-21-..."
    bool administrator = false; // an elevated member of the Administrators, or SYSTEM
    bool activeConsole = false; // its session is the one at the machine's console
};

// The service talks to the user at the machine's console and to
// administrators; a user of another session (switched away, or over Remote
// Desktop while someone else sits at the machine) is turned away.
Result<void, std::string> mayCall(const Caller &caller);

// What the caller may do to the tunnel, given the account recorded as having
// raised it (nothing when no tunnel of ours is up). Anyone the service talks
// to may ask the status and raise the tunnel when none is up; taking it
// down, cleaning up after it, switching its kill switch, or raising it anew
// over a running one is for the account that raised it or an administrator.
Result<void, std::string> mayAct(tunnel::Command command, const Caller &caller,
                                 const std::optional<std::string> &owner);

} // namespace callerrules
