/*
 * Turns each call into one tunnel::Request, passes it to ask() and folds the answer into a Result,
 * a list or a status. Calls that change something go through command() and may take up to 60 s;
 * status() and outsideApps() only read and give up after 5 s. Agents' addresses are parsed here,
 * so the service receives them as values and not as text.
 */
#include "engines/tunnel_service_client.h"

#include "engines/tunnel_exchange.h"
#include "tunnel_protocol/tunnel_request.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Raising a tunnel with its kill switch takes a few seconds (wireguard.exe
// installs a service, wg-quick drives a userspace WireGuard), and another
// caller may be served first.
constexpr auto kCommandLimit = 60s;
constexpr auto kStatusLimit = 5s;

} // namespace

TunnelServiceClient::TunnelServiceClient(QString address) : m_address(std::move(address)) {}

// The request is taken by value because the coroutine's frame must hold it across the co_await,
// when the caller's own copy may be gone.
QCoro::Task<Result<>> TunnelServiceClient::command(tunnel::Request request, tunnel::Outcome *kind)
{
    co_return commandOutcome(co_await ask(std::move(request), kCommandLimit), kind);
}

QCoro::Task<Result<>> TunnelServiceClient::up(QString name, QByteArray config, bool killSwitch, tunnel::Outcome *kind)
{
    co_return co_await command(upRequest(name, config, killSwitch), kind);
}

QCoro::Task<Result<>> TunnelServiceClient::down(QString name)
{
    co_return co_await command(tunnelRequest(tunnel::Command::down, name));
}

QCoro::Task<Result<>> TunnelServiceClient::change(QString name, QString nextAgent)
{
    tunnel::Request request = tunnelRequest(tunnel::Command::change, name);
    const std::optional<tunnel::AddressPort> agent = tunnel::parseAddressPort(nextAgent.toStdString());
    // The change cannot go on without its agent, so text that does not parse ends the call before
    // anything is sent; setHosts() skips such an entry instead.
    if (!agent)
        co_return failure(QStringLiteral("not an address and port: ") + nextAgent);
    request.agent = *agent;
    co_return co_await command(std::move(request));
}

QCoro::Task<Result<>> TunnelServiceClient::setKillSwitch(QString name, bool on)
{
    co_return co_await command(
        tunnelRequest(on ? tunnel::Command::killSwitchOn : tunnel::Command::killSwitchOff, name));
}

QCoro::Task<Result<>> TunnelServiceClient::setProtection(QString name, ProtectionSetting setting, bool on)
{
    // Every setting other than alwaysRequireVpn is sent as localNetwork, so a new
    // ProtectionSetting needs its own branch here.
    const tunnel::Command asked = setting == ProtectionSetting::alwaysRequireVpn
        ? (on ? tunnel::Command::lockdownOn : tunnel::Command::lockdownOff)
        : (on ? tunnel::Command::localNetworkOn : tunnel::Command::localNetworkOff);
    co_return co_await command(tunnelRequest(asked, name));
}

QCoro::Task<Result<>> TunnelServiceClient::setHosts(QString name, QStringList agents)
{
    tunnel::Request request = tunnelRequest(tunnel::Command::hosts, name);
    // Keeps the first kMaxHosts distinct agents in their given order. Unreadable texts and
    // duplicates take up no room: A, a bad text, A, B becomes A, B.
    for (const QString &agent : agents) {
        const std::optional<tunnel::AddressPort> where = tunnel::parseAddressPort(agent.toStdString());
        if (where && request.hosts.size() < tunnel::kMaxHosts
            && std::find(request.hosts.begin(), request.hosts.end(), *where) == request.hosts.end())
            request.hosts.push_back(*where);
    }
    co_return co_await command(std::move(request));
}

QCoro::Task<std::optional<TunnelStatus>> TunnelServiceClient::status(QString name)
{
    co_return statusOutcome(co_await ask(tunnelRequest(tunnel::Command::status, name), kStatusLimit));
}

QCoro::Task<Result<QStringList>> TunnelServiceClient::outsideApps(QString name)
{
    const Result<tunnel::Reply> reply = co_await ask(tunnelRequest(tunnel::Command::outsideShow, name), kStatusLimit);
    // The text is read only once commandOutcome has accepted the reply, since there may be no
    // reply to read.
    if (const Result<> done = commandOutcome(reply); !done)
        co_return failure(done.error());
    // One id stands on each line; skipping empty parts keeps the last newline from adding an empty
    // id, so "a\nb\n" gives two.
    co_return QString::fromStdString(reply->text).split(u'\n', Qt::SkipEmptyParts);
}

QCoro::Task<Result<>> TunnelServiceClient::setOutsideApps(QString name, QStringList ids, tunnel::Outcome *kind)
{
    tunnel::Request request = tunnelRequest(tunnel::Command::outsideSet, name);
    // The list travels in the config field, a newline after each id, the form outsideApps() splits
    // again.
    for (const QString &id : ids)
        request.config += id.toStdString() + '\n';
    co_return co_await command(std::move(request), kind);
}
