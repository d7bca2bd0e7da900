#pragma once

#include "service/host.h"
#include "service/windows/service_folder.h"
#include "service/windows/wfp_kill_switch.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

// The tunnel service's hands on Windows. It raises the one tunnel
// "Brontavia" only through WireGuard for Windows ("wireguard.exe
// /installtunnelservice" on a file encrypted for SYSTEM in the service's own
// Data folder, removed once the tunnel runs; the tunnel starts only when
// asked, never at boot without the window), and keeps the record in that
// folder too.
//
// The kill switch is the service's own: filters in the Windows Filtering
// Platform (WfpKillSwitch), swapped in one transaction, reported as holding
// only while the engine lists them. Where the engine cannot be used, a
// guarded up fails with the reason and the status never says it holds.
// How long the service waits for the filtering engine at its start: at boot
// the Base Filtering Engine may not answer yet. waiting is called between
// the tries (the service tells the service manager it is still starting).
struct EngineWait {
    unsigned long limitMs = 0;
    std::function<void()> waiting;
};

class WindowsHost final : public service::Host
{
public:
    // Without a wait, the engine is tried once (the uninstaller).
    explicit WindowsHost(servicefolder::Folder &folder, const EngineWait &wait = {});

    std::string serviceName() const override { return "the Brontavia service"; }
    void lockCommands() override { m_commands.lock(); }
    void unlockCommands() override { m_commands.unlock(); }

    std::optional<std::string> readRecord(const std::string &name) override;
    service::Done writeRecord(const std::string &name, const std::string &text) override;
    void removeRecord(const std::string &name) override;

    Result<std::string, service::Problem> checkConfiguration(const std::string &config) override;
    std::optional<std::string> resolve(const std::string &host) override;
    service::Done wireguardReady() override;

    tunnel::Link link(const std::string &name) override;
    std::optional<service::LinkIdentity> identify(const std::string &name) override;
    bool tunnelKind(const std::string &kind) override { return kind == kTunnelKind; }
    service::Done raise(const std::string &name, const std::string &config) override;
    service::Done stop(const std::string &name,
                       const std::function<bool(const service::LinkIdentity &)> &stillOurs) override;
    void removeLeftovers(const std::string &, const service::TunnelRecord &) override {}
    Result<service::TunnelTraffic, service::Problem> traffic(const std::string &name) override;
    std::optional<tunnel::HandshakeAge> handshake(const std::string &name) override;

    service::Done firewallAvailable() override;
    service::Done installRules(const std::string &name, const service::Rules &rules) override;
    std::optional<std::string> readIntents() override;
    service::Done writeIntents(const std::string &text) override;
    std::vector<std::string> localPrefixes(const std::string &name) override;
    std::vector<service::ServiceAddress> serviceAddresses() override;
    service::Done clearRules(const std::string &name) override;
    bool rulesHold(const std::string &name) override;

private:
    // WireGuard's own tunnel service: told by its name, as no other program
    // may install one of that name without an administrator.
    static constexpr char kTunnelKind[] = "wireguard-windows";

    servicefolder::Folder &m_folder;
    std::mutex m_commands;
    std::mutex m_firewallLock; // the status reads the engine beside a command
    std::optional<WfpKillSwitch> m_firewall;
    std::string m_firewallUnavailable; // why not, when there is no engine
};
