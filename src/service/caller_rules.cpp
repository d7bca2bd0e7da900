/*
 * Decides from the caller's account, its two flags and the recorded owner, keeping no state. Both
 * checks refuse an unknown account first, before any privilege counts.
 */
#include "service/caller_rules.h"

namespace callerrules {

Result<void, std::string> mayCall(const Caller &caller)
{
    if (!caller.account.known())
        return refusal("the caller's account cannot be told");
    if (!caller.administrator && !caller.activeConsole)
        return refusal(caller.account.describe() + " is neither at the console nor an administrator");
    return {};
}

service::Done mayAct(tunnel::Command command, const Caller &caller, const std::optional<Account> &owner)
{
    if (!caller.account.known())
        return service::problem("the caller's account cannot be told", tunnel::Outcome::askerUnknown);
    // An owner that is present but unknown matches nobody, which leaves that tunnel to
    // administrators; an absent owner lets everyone through.
    if (command == tunnel::Command::status || !owner || caller.administrator
        || (owner->known() && *owner == caller.account))
        return {};
    return service::problem("refused: the tunnel was raised by another user", tunnel::Outcome::anotherUsersTunnel);
}

} // namespace callerrules
