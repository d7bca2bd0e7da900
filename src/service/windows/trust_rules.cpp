#include "service/windows/trust_rules.h"

#include <cstdio>

namespace trustrules {

namespace {

bool trusted(const std::string &sid, const std::string &wineUser)
{
    return sid == kSystem || sid == kAdministrators || sid == kTrustedInstaller || (!wineUser.empty() && sid == wineUser);
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned(value));
    return text;
}

} // namespace

Result<void, std::string> onlyAdministratorsMayChange(const Security &security, const std::string &what,
                                                      const std::string &wineUser)
{
    if (!trusted(security.owner, wineUser))
        return refusal(what + " is owned by " + (security.owner.empty() ? "nobody known" : security.owner));
    if (!security.hasAccessList)
        return refusal(what + " has no access list: anyone may change it");
    for (const Ace &ace : security.aces) {
        // CREATOR OWNER is never in a token: it stands for whoever makes a
        // file here, who is an administrator, as nobody else may; the files
        // it reaches are checked on their own. An entry that only passes on
        // counts as much as one that applies here: whatever is made here
        // later (the next version's files) would carry it.
        if (!ace.allow || (ace.mask & kChangingRights) == 0 || trusted(ace.sid, wineUser) || ace.sid == "S-1-3-0")
            continue;
        return refusal(what + (ace.inheritOnly ? " lets what is made in it be changed by " : " may be changed by ")
                       + ace.sid + " (rights " + hex(ace.mask) + ")");
    }
    return {};
}

} // namespace trustrules
