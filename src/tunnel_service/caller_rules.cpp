/*
 * Decides from a Caller alone who may talk to the service and who may act on a tunnel that is
 * already up.
 */
#include "tunnel_service/caller_rules.h"

namespace callerrules {

Result<void, std::string> mayCall(const Caller &caller)
{
    if (caller.sid.empty())
        return refusal("the caller's account cannot be told");
    if (!caller.administrator && !caller.activeConsole)
        return refusal(caller.sid + " is neither at the console nor an administrator");
    return {};
}

Result<void, std::string> mayAct(tunnel::Command command, const Caller &caller,
                                 const std::optional<std::string> &owner)
{
    // This comes first for every command, so an owner who is no longer at the console is refused
    // too, unless an administrator.
    if (const auto called = mayCall(caller); !called)
        return called;
    // Status is open to any caller who got this far. Other commands pass when the tunnel has no
    // owner, or for its owner or an administrator.
    if (command == tunnel::Command::status || !owner || caller.administrator || *owner == caller.sid)
        return {};
    return refusal("refused: the tunnel was raised by another user");
}

} // namespace callerrules
