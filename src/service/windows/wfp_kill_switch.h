#pragma once

#include "core/result.h"
#include "service/windows/wfp_rules.h"

#include <cstdint>
#include <string>
#include <vector>

// The kill switch's filters in the Windows Filtering Platform, under a
// provider and a sublayer of our own with fixed keys. The service holds one
// dynamic session for its whole life: if the service dies, its filters go
// with it rather than cut the machine off for good, and its failure actions
// start it again to put them back.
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
    // Removes every filter of ours.
    Result<void, std::string> clear();
    // How many filters of our provider the engine lists now.
    Result<unsigned, std::string> installed() const;

    // For the uninstaller, once the service has stopped: every filter of
    // ours, our sublayer and our provider leave the engine, whatever session
    // added them. Nothing of ours there is not a fault.
    static Result<void, std::string> removeEverythingOurs();

private:
    explicit WfpKillSwitch(void *engine) : m_engine(engine) {}

    void *m_engine = nullptr;
};
