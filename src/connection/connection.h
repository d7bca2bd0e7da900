#pragma once

#include "connection/agent_provisioning.h"
#include "connection/connection_phase.h"
#include "connection/host_source.h"
#include "connection/tunnel_watch.h"
#include "connection/wireguard_road.h"
#include "engines/vpn_engines.h"
#include "models/chosen_host.h"
#include "models/protocol_model.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <optional>
#include <utility>

class AgentApi;
class QTimer;
class Store;

// One connection to the service, from the power button to the tunnel and
// back: where it is (its phase, moved only by the steps connection_phase
// lists), the host it goes to for the whole task, the road it took, the
// watch that raises a dead tunnel again, and the kill switch. Screens and
// the tray read it and follow its signals; the controller starts and ends
// it.
class Connection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConnectionStatus connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY isConnectingChanged)
    Q_PROPERTY(bool connectRequested READ connectRequested NOTIFY connectRequestedChanged)
    Q_PROPERTY(bool killSwitchEnabled READ killSwitchEnabled NOTIFY killSwitchEnabledChanged)
    Q_PROPERTY(bool killSwitchAvailable READ killSwitchAvailable NOTIFY killSwitchAvailableChanged)
    Q_PROPERTY(bool alwaysRequireVpn READ alwaysRequireVpn NOTIFY protectionChanged)
    Q_PROPERTY(bool localNetwork READ localNetwork NOTIFY protectionChanged)
    Q_PROPERTY(bool blocked READ blocked NOTIFY protectionChanged)
    Q_PROPERTY(int pingMs READ pingMs NOTIFY pingMsChanged)
public:
    // Draws the host a connect to the selected place goes to.
    using HostChooser = std::function<std::optional<ChosenHost>()>;

    Connection(Store &store, AgentApi &agent, const HostSource &hosts, VpnEngines engines, HostChooser chooser,
               QObject *parent = nullptr);
    ~Connection() override;

    ConnectionPhase phase() const { return m_phase; }
    ConnectionStatus connectionStatus() const { return viewOf(m_phase).status; }
    bool isConnecting() const { return viewOf(m_phase).isConnecting; }
    bool connectRequested() const { return viewOf(m_phase).connectRequested; }
    // Takes the step the event calls for from the present phase. An event
    // with no step here is refused, said in the log, and changes nothing;
    // false then.
    bool handle(ConnectionEvent event);

    // Where the tunnel goes (or went, while it is raised again); empty
    // before the first connect.
    const ChosenHost &currentHost() const { return m_host; }
    void setCurrentHost(const ChosenHost &host);
    // Draws the next connect's host; that connect takes it for the whole task.
    std::optional<ChosenHost> chooseHost();
    // The same, by its domain; empty when there is no host to draw.
    QString drawnDomain();

    // The road the last connect took, chosen once where it started: IKEv2
    // when that was the protocol, WireGuard for every other (OpenVPN raises
    // nothing here). The status poll, the health check, the power button's
    // disconnect and logout follow it, so they watch and end the tunnel that
    // was really raised, whatever the protocol says since.
    Protocol road() const { return m_road; }
    // The power button: a connect on the protocol's road to a host drawn
    // now, or the disconnect of the road taken. True when it connected.
    QCoro::Task<bool> toggle(Protocol protocol);
    // A location change: the tunnel under way goes down (the switching
    // phase), then the place selected by then is connected. Behind the kill
    // switch the rules hold all through; false when the next host has no
    // address to reach it at, and nothing changed.
    QCoro::Task<bool> change(Protocol protocol);
    // Logout: the road's disconnect.
    QCoro::Task<void> disconnect();

    // The WireGuard road. agentAddress: where to reach the host's agent
    // when not through its name (a change behind the kill switch, which
    // lets no lookup out).
    QCoro::Task<void> initWireguard();
    QCoro::Task<void> connectWireguard(QString domain, QString agentAddress = {});
    // The host's checked configuration text, or "" (the reason is in the log).
    QCoro::Task<QString> getSelectedWireguardVpnConfig(QString baseUrl);
    QCoro::Task<void> disconnectWireguard();
    QCoro::Task<void> listenWireguardStatus();
    // The IKEv2 road (never selected on this platform).
    QCoro::Task<void> connectIkeav2(QString domain);
    QCoro::Task<void> disconnectIkeav2();
    QCoro::Task<void> listenIkeav2Status();
    // The OpenVPN stage.
    QCoro::Task<void> disconnectOpenvpn();
    QCoro::Task<void> listenStage();
    void updateOpenVpnStatus(OpenVpnStage stage);
    // The round trip measured after an IKEv2 connect.
    int pingMs() const { return m_pingMs; }

    // The service's word on the tunnel, every second, on the road taken.
    void startGettingStage();
    // A line in the log every ten seconds while the tunnel is up; logout
    // stops it, a sign-in starts it again.
    void startStatusMonitoring();
    void stopStatusMonitoring();
    bool isStatusMonitoringActive() const;
    QCoro::Task<void> checkConnectionStatus();
    // Protection that holds. While the tunnel is up it is checked every few
    // seconds, and at once when the machine wakes or the network changes;
    // a tunnel found dead, or gone without the user's disconnect, is raised
    // again (the reconnecting phase) with growing pauses between tries, on
    // another host of the location when there is one. The user's
    // disconnect ends the tries.
    QCoro::Task<void> checkTunnel(QString why);
    void setReconnectTiming(const tunnelwatch::Timing &timing) { m_tunnelWatch.setTiming(timing); }

    // The kill switch: loaded once when the controller starts, toggled in
    // Settings, and applied to the tunnel that is up.
    bool killSwitchEnabled() const { return m_killSwitchEnabled; }
    // Whether this system lets the kill switch hold at all (the tunnel
    // service says, once WireGuard is initialised).
    bool killSwitchAvailable() const { return m_killSwitchAvailable; }
    QCoro::Task<void> killSwitch();
    QCoro::Task<void> toggleKillSwitchState();

    // "Always require VPN" and "Allow local network": kept by the tunnel
    // service, read from its status every few seconds (and after a toggle),
    // so every window shows what really holds. blocked: the rules hold with
    // no tunnel up, so nothing gets out until a connect.
    bool alwaysRequireVpn() const { return m_protection.alwaysRequireVpn; }
    bool localNetwork() const { return m_protection.localNetwork; }
    bool blocked() const { return m_protection.blocking; }
    const TunnelProtection &protection() const { return m_protection; }
    QCoro::Task<void> readProtection();
    QCoro::Task<void> toggleAlwaysRequireVpn();
    QCoro::Task<void> toggleLocalNetwork();

    // Provisioning on a host's agent, which every connect begins with.
    AgentProvisioning &provisioning() { return m_provisioning; }
    VpnEngines::Echo echo() const { return m_engines.echo; }

signals:
    void phaseChanged();
    void connectionStatusChanged();
    void isConnectingChanged();
    void connectRequestedChanged();
    void currentHostChanged();
    void killSwitchEnabledChanged();
    void killSwitchAvailableChanged();
    void protectionChanged();
    void pingMsChanged();

private:
    // The name the WireGuard tunnel service knows our tunnel by.
    static QString wireguardTunnelId() { return QStringLiteral("com.brontavia.wireguard"); }
    struct Road;
    static const Road &roadFor(Protocol protocol);
    const Road &roadTaken() const { return roadFor(m_road); }
    void takeRoad(Protocol protocol);
    // The road taken raised our own WireGuard tunnel.
    bool onOwnTunnel() const;

    bool step(ConnectionEvent event) { return handle(event); }
    // The host last drawn when it has this name, else the host source's
    // host of that name.
    ChosenHost takeChosenHost(const QString &domain);
    void setKillSwitchEnabled(bool enabled);
    void setProtection(const TunnelProtection &protection);
    QCoro::Task<void> toggleProtection(ProtectionSetting setting);
    void writeConnectTime();
    void followSystemEvents();

    // Each road's power button, with its own log lines.
    QCoro::Task<bool> toggleWireguard();
    QCoro::Task<bool> toggleIkeav2();
    QCoro::Task<void> connectIkeav2To(QString domain, QString) { return connectIkeav2(std::move(domain)); }
    QCoro::Task<Result<>> stopWireguard();
    QCoro::Task<Result<>> stopIkeav2();

    void failWireguardConnect(const QString &error);
    // The tunnel from this configuration is up, to the connection's host.
    void tunnelIsUp(const WireguardConfig &config);
    QCoro::Task<void> reconnect(QString why);
    QCoro::Task<Result<>> raiseAgain(ChosenHost host);
    QList<ChosenHost> hostsForReconnect() const;
    QCoro::Task<bool> changeBehindKillSwitch();
    QCoro::Task<void> switchPlace(Protocol protocol);
    // Ends what belongs to the tunnel that is up: its reconnect tries, its
    // health check, its configuration.
    void endTunnelTasks();

    Store &m_store;
    const HostSource &m_hosts;
    VpnEngines m_engines;
    OVPNEngine m_ovpnEngine;
    Ikeav2EngineAndIpSec m_ikev2Engine;
    AgentProvisioning m_provisioning;
    WireguardRoad m_wireguardRoad;
    TunnelWatch m_tunnelWatch;
    HostChooser m_chooseHost;

    ConnectionPhase m_phase = ConnectionPhase::idle;
    ChosenHost m_host;
    std::optional<ChosenHost> m_chosen;
    Protocol m_road = Protocol::wireguard;
    QTimer *m_stagePoll = nullptr;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_healthCheck = nullptr;
    QTimer *m_protectionPoll = nullptr;
    // The configuration of the tunnel that is up (or was, while
    // reconnecting); its host is the connection's.
    std::optional<WireguardConfig> m_tunnelConfig;
    // Bumped by every connect and disconnect: a run of reconnect tries
    // whose number is no longer current stops.
    int m_reconnectRun = 0;
    // Our own connect has asked the service for its tunnel and awaits the
    // answer.
    bool m_raisingWireguard = false;
    bool m_checkingTunnel = false;
    bool m_toldRulesMissing = false;
    bool m_killSwitchEnabled = false;
    bool m_killSwitchAvailable = true;
    TunnelProtection m_protection;
    QStringList m_handedAgents; // what the service was last given
    bool m_readingProtection = false;
    int m_pingMs = 25;
};
