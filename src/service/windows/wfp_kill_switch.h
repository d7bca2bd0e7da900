#pragma once

#include "core/result.h"
#include "service/windows/wfp_rules.h"

#include <cstdint>
#include <string>
#include <vector>

// The kill switch's filters in the Windows Filtering Platform, under a
// provider and a sublayer of our own with fixed keys, all three persistent:
// the switch holds while the service is stopped, killed or being upgraded,
// and across a reboot. The blocks and loopback have boot-time copies too,
// which hold from the network stack's start until the Base Filtering Engine
// has put the persistent ones in place. The service's session is a standard
// one; whichever session added a filter, ours are told by our provider, and
// every change replaces all of them in one transaction. Only clear() (the
// switch turned off) and the uninstaller take them away.
class WfpKillSwitch
{
public:
    // The engine, or why it cannot be used (an older system, Wine).
    static Result<WfpKillSwitch, std::string> open();
    WfpKillSwitch(WfpKillSwitch &&other) noexcept;
    WfpKillSwitch &operator=(WfpKillSwitch &&) = delete;
    ~WfpKillSwitch();

    // Our filters become exactly these, in one transaction: the old ones are
    // never gone before the new ones are in.
    Result<void, std::string> apply(const std::vector<wfprules::Filter> &filters);
    // Removes every filter of ours, the boot-time copies too.
    Result<void, std::string> clear();
    // How many run-time filters of our provider the engine lists now,
    // whichever session added them; only those made by these very rules
    // (wfprules::rulesFingerprint) count, so that an upgrade that changed
    // the rules puts its own in place of the ones it finds.
    Result<unsigned, std::string> installed() const;

    // For the uninstaller, once the service has stopped: every filter of
    // ours, our sublayer and our provider leave the engine, whatever session
    // added them. Nothing of ours there is not a fault.
    static Result<void, std::string> removeEverythingOurs();

private:
    explicit WfpKillSwitch(void *engine) : m_engine(engine) {}

    void *m_engine = nullptr;
};
