#include "service/windows/trust_rules.h"

#include <cstdio>

namespace trustrules {

namespace {

bool trusted(const std::string &sid, const std::string &ownAccount)
{
    return sid == kSystem || sid == kAdministrators || sid == kTrustedInstaller || (!ownAccount.empty() && sid == ownAccount);
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned(value));
    return text;
}

} // namespace

Result<void, std::string> onlyAdministratorsMayChange(const Security &security, const std::string &ownAccount,
                                                      const std::string &what)
{
    if (!trusted(security.owner, ownAccount))
        return refusal(what + " is owned by " + (security.owner.empty() ? "nobody known" : security.owner));
    if (!security.hasAccessList)
        return refusal(what + " has no access list: anyone may change it");
    for (const Ace &ace : security.aces) {
        // CREATOR OWNER is never in a token: on the object itself it grants
        // nothing, and the files it would reach are checked on their own.
        if (!ace.allow || ace.inheritOnly || (ace.mask & kChangingRights) == 0 || trusted(ace.sid, ownAccount)
            || ace.sid == "S-1-3-0")
            continue;
        return refusal(what + " may be changed by " + ace.sid + " (rights " + hex(ace.mask) + ")");
    }
    return {};
}

} // namespace trustrules
