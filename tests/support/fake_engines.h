#pragma once

#include "engines/vpn_engines.h"

#include <QCoro/QCoroTimer>
#include <QStringList>

#include <chrono>

// Tunnel backends that record what they were asked and answer what the test
// sets. Shared state lives in a Probe object the test keeps.
namespace testing_support {

struct TunnelProbe {
    QStringList calls;        // "initialize Brontavia", "start <server>", "stop"
    QString lastConfig;
    std::optional<WireguardStage> stage = WireguardStage::disconnected;
    bool failStart = false;
    QString startFailure = QStringLiteral("start refused by the test");
    tunnel::Outcome startFailureKind = tunnel::Outcome::failed;
    int startDelayMs = 0;
    int stopDelayMs = 0;
    int stageQueries = 0;
    QList<QPair<QString, VpnHostChannel::Arguments>> channelCalls;
    bool channelFails = false;
    QStringList echoHosts;
    std::optional<std::chrono::microseconds> echoAnswer = std::chrono::microseconds(23700);
    std::optional<QString> openVpnStage;
    QStringList killSwitchCalls; // "use on", "apply off"
    bool failKillSwitch = false;
    // The last handshake the tunnel reports, and what a start sets it to.
    LastHandshake handshake;
    std::optional<LastHandshake> handshakeAfterStart;
    int handshakeQueries = 0;
    bool echoShakesHands = false; // an echo freshens the handshake (an idle tunnel nudged)
    bool killSwitchRulesGone = false; // keepKillSwitch finds them gone and cannot put them back
    bool killSwitchAvailable = true;  // the system lets a kill switch hold at all
    int killSwitchKeeps = 0;
    int failStartsLeft = 0; // starts that fail before failStart is read
    // The tunnel's traffic, when the test plays it; an echo that is answered
    // (echoAnswer set) comes back through it.
    std::optional<TrafficCounters> counters;
    SystemEvents *events = nullptr; // emit its signals to play the system
    // What the tunnel service keeps beside the tunnel; a change asked of it
    // takes effect at once, and the agents handed are kept.
    TunnelProtection protection;
    QStringList handedAgents;
};

class FakeTunnel : public WireguardTunnelService
{
public:
    explicit FakeTunnel(TunnelProbe &probe) : m_probe(probe) {}
    QCoro::Task<Result<>> initialize(QString name) override
    {
        m_probe.calls << QStringLiteral("initialize ") + name;
        co_return success();
    }
    tunnel::Outcome startFailure() const override { return m_probe.startFailureKind; }
    QCoro::Task<Result<>> startVpn(QString server, WireguardConfig config, QString tunnelId) override
    {
        m_probe.calls << QStringLiteral("start ") + server + u' ' + tunnelId;
        m_probe.lastConfig = config.toText();
        m_probe.stage = WireguardStage::connecting;
        if (m_probe.startDelayMs)
            co_await QCoro::sleepFor(std::chrono::milliseconds(m_probe.startDelayMs));
        if (m_probe.failStartsLeft > 0 || m_probe.failStart) {
            m_probe.failStartsLeft = std::max(0, m_probe.failStartsLeft - 1);
            m_probe.stage = WireguardStage::disconnected;
            co_return failure(m_probe.startFailure);
        }
        m_probe.stage = WireguardStage::connected;
        if (m_probe.handshakeAfterStart)
            m_probe.handshake = *m_probe.handshakeAfterStart;
        co_return success();
    }
    QCoro::Task<Result<>> stopVpn() override
    {
        m_probe.calls << QStringLiteral("stop");
        m_probe.stage = WireguardStage::disconnecting;
        if (m_probe.stopDelayMs)
            co_await QCoro::sleepFor(std::chrono::milliseconds(m_probe.stopDelayMs));
        m_probe.stage = WireguardStage::disconnected;
        co_return success();
    }
    QCoro::Task<Result<>> stopForChange(QString nextAgent) override
    {
        m_probe.calls << QStringLiteral("stop for change ") + nextAgent;
        m_probe.stage = WireguardStage::disconnected;
        co_return success();
    }
    QCoro::Task<std::optional<WireguardStage>> stage() override
    {
        ++m_probe.stageQueries;
        co_return m_probe.stage;
    }
    std::optional<TrafficCounters> counters() const override { return m_probe.counters; }
    QCoro::Task<LastHandshake> lastHandshake() override
    {
        ++m_probe.handshakeQueries;
        co_return m_probe.handshake;
    }
    QCoro::Task<Result<>> keepKillSwitch() override
    {
        ++m_probe.killSwitchKeeps;
        if (m_probe.killSwitchRulesGone)
            co_return failure(QStringLiteral("rules gone in the test"));
        co_return success();
    }
    bool killSwitchAvailable() const override { return m_probe.killSwitchAvailable; }
    void useKillSwitch(bool enabled) override
    {
        m_probe.killSwitchCalls << (enabled ? QStringLiteral("use on") : QStringLiteral("use off"));
    }
    QCoro::Task<Result<>> applyKillSwitch(bool enabled) override
    {
        m_probe.killSwitchCalls << (enabled ? QStringLiteral("apply on") : QStringLiteral("apply off"));
        if (m_probe.failKillSwitch)
            co_return failure(QStringLiteral("kill switch refused by the test"));
        co_return success();
    }
    QCoro::Task<std::optional<TunnelProtection>> protection() override { co_return m_probe.protection; }
    QCoro::Task<Result<>> applyProtection(ProtectionSetting setting, bool on) override
    {
        if (setting == ProtectionSetting::alwaysRequireVpn)
            m_probe.protection.alwaysRequireVpn = m_probe.protection.blocking = on;
        else
            m_probe.protection.localNetwork = on;
        co_return success();
    }
    QCoro::Task<Result<>> handHosts(QStringList agents) override
    {
        m_probe.handedAgents = agents;
        co_return success();
    }

private:
    TunnelProbe &m_probe;
};

class RecordingHostChannel : public VpnHostChannel
{
public:
    explicit RecordingHostChannel(TunnelProbe &probe) : m_probe(probe) {}
    QCoro::Task<Result<>> invoke(QString method, Arguments arguments) override
    {
        m_probe.channelCalls.append({method, arguments});
        if (m_probe.channelFails)
            co_return failure(QStringLiteral("channel refused by the test"));
        co_return success();
    }

private:
    TunnelProbe &m_probe;
};

class ScriptedOpenVpn : public OpenVpnService
{
public:
    explicit ScriptedOpenVpn(TunnelProbe &probe) : m_probe(probe) {}
    void disconnect() override { m_probe.calls << QStringLiteral("openvpn disconnect"); }
    QCoro::Task<std::optional<QString>> stage() override { co_return m_probe.openVpnStage; }

private:
    TunnelProbe &m_probe;
};

inline VpnEngines fakeEngines(TunnelProbe &probe)
{
    VpnEngines engines;
    engines.wireguard = std::make_unique<FakeTunnel>(probe);
    engines.openVpn = std::make_unique<ScriptedOpenVpn>(probe);
    engines.hostChannel = std::make_unique<RecordingHostChannel>(probe);
    // Captures the probe by reference, so answers changed during a test take effect on the next
    // echo.
    engines.echo = [&probe](QString host) -> QCoro::Task<std::optional<std::chrono::microseconds>> {
        probe.echoHosts << host;
        if (probe.echoShakesHands)
            probe.handshake = {LastHandshake::Kind::at, std::chrono::seconds(0)};
        // Traffic is counted only when the test has set counters. Each echo adds 84 to sent, and
        // to received only if answered: two echoes, one unanswered, give 168 and 84.
        if (probe.counters) {
            probe.counters->sent += 84;
            if (probe.echoAnswer)
                probe.counters->received += 84;
        }
        co_return probe.echoAnswer;
    };
    engines.events = std::make_unique<SystemEvents>();
    // A borrowed pointer: the engines own the object, so it is valid only while they live.
    probe.events = engines.events.get();
    return engines;
}

} // namespace testing_support
