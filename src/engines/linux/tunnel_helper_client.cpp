/*
 * Runs the tunnel helper program once per command. The launch settings, worked out once, decide
 * how: directly when the client is root, through pkexec otherwise, or not at all with root's
 * rights when the helper was found unfit. The commands that change the tunnel go through
 * privileged(), which drops the output and keeps only success or the error. The status calls keep
 * the output and parse it, and turn a failed run into no answer.
 */
#include "engines/linux/tunnel_helper_client.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// wg-quick with a userspace WireGuard and the kill switch take a few seconds;
// an authorisation dialog waits for the user.
constexpr auto kPrivilegedLimit = 120s;
// Short, as these calls are not meant to open a dialog; it also bounds the pkcheck call.
constexpr auto kStatusLimit = 5s;
// The polkit action the helper's package installs.
constexpr char kPolkitAction[] = "org.brontavia.vpn.tunnel";

// Built outside the coroutines: GCC 12 miscompiles braced lists inside them.
QStringList helperArguments(const char *command, const QString &name, const char *extra = nullptr)
{
    // The option goes between command and name: "up", "--kill-switch", then the tunnel's name.
    QStringList arguments{QString::fromLatin1(command)};
    if (extra)
        arguments << QString::fromLatin1(extra);
    arguments << name;
    return arguments;
}

QStringList killSwitchArguments(bool on, const QString &name)
{
    return {QStringLiteral("killswitch"), on ? QStringLiteral("on") : QStringLiteral("off"), name};
}

} // namespace

TunnelHelperLaunch TunnelHelperLaunch::forThisSystem()
{
    TunnelHelperLaunch launch;
    launch.helper = QStringLiteral(BRONTAVIA_INSTALLED_TUNNEL_HELPER);
    // Without an executable at the installed path, the one beside the client is taken. Its folder
    // may belong to the user, so it has to pass fitForRoot; the reason for a refusal is kept in
    // unfit, and privileged() returns it as its error.
    if (!QFileInfo(launch.helper).isExecutable()) {
        launch.helper = QCoreApplication::applicationDirPath() + QStringLiteral("/brontavia-tunnel");
        if (const Result<> fit = fitForRoot(launch.helper); !fit)
            launch.unfit = fit.error();
    }
    launch.asRoot = ::geteuid() == 0;
    // As root pkexec stays empty and is not needed. Otherwise empty means it was not found, which
    // the calls below report or treat as no answer.
    if (!launch.asRoot)
        launch.pkexec = findSystemProgram(QStringLiteral("pkexec"));
    return launch;
}

TunnelHelperClient::TunnelHelperClient(TunnelHelperLaunch launch) : m_launch(std::move(launch)) {}

// The file is looked at again on each call, while the verdict in unfit stays as it was at launch.
bool TunnelHelperClient::installed() const
{
    return m_launch.unfit.isEmpty() && QFileInfo(m_launch.helper).isExecutable();
}

QCoro::Task<Result<>> TunnelHelperClient::privileged(QString what, QStringList arguments, QByteArray input)
{
    // Comes before the choice of route, so an unfit helper is refused even when the client is root
    // already.
    if (!m_launch.unfit.isEmpty())
        co_return failure(m_launch.unfit);
    QString program = m_launch.helper;
    if (!m_launch.asRoot) {
        if (m_launch.pkexec.isEmpty())
            co_return failure(
                QStringLiteral("pkexec (polkit) is not installed; the tunnel needs root or polkit"));
        // pkexec takes the program to run as its first argument, so "down NAME" becomes "pkexec
        // HELPER down NAME".
        arguments.prepend(m_launch.helper);
        program = m_launch.pkexec;
    }
    const Result<QByteArray> ran = co_await runCommand(what, program, arguments, input, kPrivilegedLimit);
    if (!ran)
        co_return failure(ran.error());
    co_return success();
}

QCoro::Task<Result<>> TunnelHelperClient::up(QString name, QByteArray config, bool killSwitch)
{
    // The configuration travels on standard input and so does not appear in the process list, as
    // an argument would.
    co_return co_await privileged(QStringLiteral("brontavia-tunnel up"),
                                  helperArguments("up", name, killSwitch ? "--kill-switch" : nullptr), config);
}

QCoro::Task<Result<>> TunnelHelperClient::down(QString name)
{
    co_return co_await privileged(QStringLiteral("brontavia-tunnel down"), helperArguments("down", name), {});
}

QCoro::Task<Result<>> TunnelHelperClient::change(QString name, QString nextAgent)
{
    const QStringList arguments{QString::fromLatin1("change"), nextAgent, name};
    co_return co_await privileged(QStringLiteral("brontavia-tunnel change"), arguments, {});
}

QCoro::Task<Result<>> TunnelHelperClient::setKillSwitch(QString name, bool on)
{
    co_return co_await privileged(QStringLiteral("brontavia-tunnel killswitch"), killSwitchArguments(on, name), {});
}

QCoro::Task<std::optional<TunnelStatus>> TunnelHelperClient::status(QString name)
{
    // The status needs no root: the helper runs as the user.
    const Result<QByteArray> printed = co_await runCommand(QStringLiteral("brontavia-tunnel status"), m_launch.helper,
                                                           helperArguments("status", name), {}, kStatusLimit);
    // A failed start, a timeout and a non-zero exit code all end as no status.
    if (!printed)
        co_return std::nullopt;
    co_return readTunnelStatus(*printed);
}

QCoro::Task<bool> TunnelHelperClient::allowedWithoutAsking()
{
    const QString pkcheck = findSystemProgram(QStringLiteral("pkcheck"));
    // Without pkcheck there is no way to ask quietly, so the answer is no.
    if (pkcheck.isEmpty())
        co_return false;
    // Without --allow-user-interaction polkit answers only what it would
    // allow as it stands.
    const QStringList arguments{QStringLiteral("--action-id"), QString::fromLatin1(kPolkitAction),
                                QStringLiteral("--process"), QString::number(::getpid())};
    const Result<QByteArray> answer = co_await runCommand(QStringLiteral("pkcheck"), pkcheck, arguments, {}, kStatusLimit);
    // pkcheck exits with 0 only when the action is authorised, and runCommand turns other codes
    // into a failure.
    co_return answer.ok();
}

// Falls through from the cheapest test to the dearest: unfit helper, client already root, no
// pkexec, then the question to polkit.
QCoro::Task<std::optional<TunnelStatus>> TunnelHelperClient::statusWithHandshake(QString name)
{
    if (!m_launch.unfit.isEmpty())
        co_return std::nullopt;
    if (m_launch.asRoot)
        co_return co_await status(name);
    if (m_launch.pkexec.isEmpty())
        co_return std::nullopt;
    // Asked again on each call, since an authorisation that polkit keeps for a while can lapse
    // between two of them.
    const bool allowed = co_await allowedWithoutAsking();
    if (!allowed)
        co_return std::nullopt;
    QStringList arguments = helperArguments("status", name);
    arguments.prepend(m_launch.helper);
    // Does not use privileged(), which would discard the printed status and allow the long limit.
    const Result<QByteArray> printed =
        co_await runCommand(QStringLiteral("brontavia-tunnel status"), m_launch.pkexec, arguments, {}, kStatusLimit);
    if (!printed)
        co_return std::nullopt;
    co_return readTunnelStatus(*printed);
}
