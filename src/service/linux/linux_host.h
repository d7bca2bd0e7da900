#pragma once

#include "service/host.h"
#include "service/linux/outside_apps.h"
#include "service/linux/run_folder.h"

#include <mutex>
#include <optional>

// The tunnel service's hands on Linux: wg-quick (with wireguard-go where the
// kernel has no WireGuard) raises the tunnel from a copy in the root-only run
// folder of the caller's network namespace, nftables holds the kill switch
// in a table of our own ("inet brontavia"), and the record lives beside the
// configuration (and, for the machine's own namespace, in the state folder,
// where it outlives a reboot). Everything it runs is a program by absolute path with an
// argument list, never a shell.
class LinuxHost final : public service::Host
{
public:
    // state: where the record also outlives a reboot (state_folder.h);
    // nothing: the run folder alone.
    explicit LinuxHost(std::optional<std::string> state = std::nullopt) : m_state(std::move(state)) {}

    // Where the kernel has no WireGuard, wg-quick runs wireguard-go: set once
    // in the environment, at start, before any other thread runs.
    static void chooseUserspaceWireguard();

    std::string serviceName() const override { return "brontavia-tunnel"; }
    // One at a time in this process (the commands' and the watcher's
    // threads), and across every process that runs them (RunLock).
    void lockCommands() override
    {
        m_commands.lock();
        m_lock.emplace();
    }
    void unlockCommands() override
    {
        m_lock.reset();
        m_commands.unlock();
    }

    std::optional<std::string> readRecord(const std::string &name) override;
    service::Done writeRecord(const std::string &name, const std::string &text) override;
    void removeRecord(const std::string &name) override;

    Result<std::string, service::Problem> checkConfiguration(const std::string &config) override;
    std::optional<std::string> resolve(const std::string &host) override;
    service::Done wireguardReady() override;

    tunnel::Link link(const std::string &name) override;
    std::optional<service::LinkIdentity> identify(const std::string &name) override;
    bool tunnelKind(const std::string &kind) override { return kind == "wireguard" || kind == "tun"; }
    service::Done raise(const std::string &name, const std::string &config) override;
    service::Done stop(const std::string &name,
                       const std::function<bool(const service::LinkIdentity &)> &stillOurs) override;
    void removeLeftovers(const std::string &name, const service::TunnelRecord &record) override;
    Result<service::TunnelTraffic, service::Problem> traffic(const std::string &name) override;
    std::optional<tunnel::HandshakeAge> handshake(const std::string &name) override;

    service::Done firewallAvailable() override;
    service::Done installRules(const std::string &name, const service::Rules &rules) override;
    service::Done clearRules(const std::string &name) override;
    bool rulesHold(const std::string &name) override;
    std::optional<std::string> keepTunnelFirewall(const std::string &name) override;

    // Apps outside the VPN, where the service follows them.
    void setOutsideApps(OutsideApps *apps) { m_outside = apps; }
    std::vector<service::OutsideGroup> outsideGroups() override;
    service::Done routeOutside(const std::string &name, const std::optional<service::TunnelRecord> &record) override;
    // Where the users' lists are kept: the state folder, else the run folder.
    std::optional<std::string> listFolder();
    std::optional<std::string> readIntents() override;
    service::Done writeIntents(const std::string &text) override;
    std::vector<std::string> localPrefixes(const std::string &name) override;
    std::vector<service::ServiceAddress> serviceAddresses() override;

    // The service API's and the public-IP lookup's addresses
    // ("https://api.example/v1/"), whose hosts "Always require VPN" lets
    // the window reach.
    void setServiceUrls(std::vector<std::string> urls) { m_serviceUrls = std::move(urls); }

private:
    // The run folder of the namespace the service runs in, made when it is
    // missing (and the folders of namespaces that are gone removed).
    Result<RunFolder, service::Problem> folder();

    // The record's copy that outlives a reboot, where there is one.
    std::optional<std::string> statePath(const std::string &name);

    std::optional<std::string> m_state;
    OutsideApps *m_outside = nullptr;
    std::string m_outsideScript; // the route of apps outside the VPN as last put in, and nft's listing of it
    std::string m_outsideListing;
    std::vector<std::string> m_serviceUrls;
    std::mutex m_commands;
    std::optional<RunLock> m_lock;
    std::mutex m_folderLock; // the run folder is made, and stale ones removed, by one thread at a time
};
