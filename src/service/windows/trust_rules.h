#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>
#include <vector>

// Whether a file or folder is the machine's administrators' alone: owned by
// SYSTEM, the Administrators or TrustedInstaller, and writable by nobody
// else, nor made writable for anyone else in what it passes on to the files
// and folders made in it later. The service runs as SYSTEM and loads its
// DLLs from its own folder, so it refuses to install or start from anywhere
// a user could plant or replace one. Judged against those fixed identities,
// never against whoever runs the check. Read from the object's owner and
// access list, which the caller turns into these plain values.
namespace trustrules {

struct Ace {
    bool allow = true;        // an access-allowed entry; deny entries only take rights away
    std::string sid;          // "S-1-5-32-545"
    std::uint32_t mask = 0;   // the rights it grants
    bool inheritOnly = false; // applies to what is made in it later, not to this object
};

struct Security {
    std::string owner;
    bool hasAccessList = true; // no access list at all lets everyone in
    std::vector<Ace> aces;
};

inline constexpr char kSystem[] = "S-1-5-18";
inline constexpr char kAdministrators[] = "S-1-5-32-544";
inline constexpr char kTrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The rights that let a holder change what runs: write or append data (add
// a file or folder), delete it or a child, change its access list or owner,
// and the generic rights that include them.
inline constexpr std::uint32_t kChangingRights = 0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x10000000
    | 0x40000000;

// The identities trusted besides those three: none on Windows. Wine keeps one
// user, who owns every file and stands for SYSTEM and the administrators at
// once; only there does the caller name it.
// what names the object in the refusal.
Result<void, std::string> onlyAdministratorsMayChange(const Security &security, const std::string &what,
                                                      const std::string &wineUser = {});

} // namespace trustrules
