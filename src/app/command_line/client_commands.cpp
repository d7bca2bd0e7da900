/*
 * Answers command-line requests inside the running client by driving the VPN controller and
 * describing the outcome as JSON. A request first waits for the start-up, then needs a stored
 * token, and after that goes to the branch for its command. Connect and disconnect start a
 * controller operation, poll a shared flag until it ends, and then judge success by the
 * controller's own state. This object may be destroyed during a wait, so a QPointer is tested
 * afterwards before members are touched. The answers themselves are built by plain functions
 * outside the coroutines.
 */
#include "app/command_line/client_commands.h"

#include "app/command_line/command_protocol.h"
#include "controller/vpn_controller.h"
#include "core/notifications.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "models/connect_time.h"
#include "ui/language.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <memory>

using namespace std::chrono_literals;

namespace commandanswers {

// The last error the window showed while a command ran: the reason the
// command line passes on.
class ShownErrors
{
public:
    // The handler captures this object's address while Notifications is a shared instance, so the
    // destructor has to cut the link, or a later message would write into a destroyed object.
    ShownErrors()
    {
        m_link = QObject::connect(&Notifications::instance(), &Notifications::snackBarRequested,
                                  [this](MessageKind kind, const QString &, const QString &message) {
                                      // Other kinds of message are passed over, and a later error
                                      // replaces an earlier one.
                                      if (kind == MessageKind::error)
                                          m_last = message;
                                  });
    }
    ~ShownErrors() { QObject::disconnect(m_link); }
    QString last() const { return m_last; }

private:
    QMetaObject::Connection m_link;
    QString m_last;
};

} // namespace commandanswers

namespace {

// latencyOf leaves out values from here up: 998 counts as a measurement, 999 does not.
constexpr int kNoMeasurement = 999;

QString phaseKey(ConnectionPhase phase)
{
    return phaseName(phase);
}

QString statusKey(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::connected: return QStringLiteral("connected");
    case ConnectionStatus::connecting: return QStringLiteral("connecting");
    case ConnectionStatus::disconnecting: return QStringLiteral("disconnecting");
    case ConnectionStatus::disconnected: break;
    }
    // Reached for disconnected and for a value outside the cases above.
    return QStringLiteral("disconnected");
}

// The lowest round trip measured to a host of the location; none when no
// host was measured yet.
std::optional<std::int64_t> latencyOf(const MainServer &location)
{
    // Looks at the first server of each group alone. With first servers at 80, 999, unmeasured and
    // 45 the result is 45; negative values are skipped too.
    std::optional<std::int64_t> best;
    for (const SubServer &sub : location.subServers) {
        if (sub.vpsGroup.servers.empty())
            continue;
        const std::optional<std::int64_t> measured = sub.vpsGroup.servers.front().latency;
        if (measured && *measured >= 0 && *measured < kNoMeasurement && (!best || *measured < *best))
            best = measured;
    }
    return best;
}

// Both parameters are held by value, so the coroutine keeps the operation and the flag alive after
// a waiting caller has given up and let go of its own copy.
QCoro::Task<void> markWhenDone(QCoro::Task<void> operation, std::shared_ptr<bool> done)
{
    co_await std::move(operation);
    *done = true;
}

// Starts an operation that runs on by itself when a limit passes first;
// the flag says when it ended.
std::shared_ptr<bool> startTracked(QCoro::Task<void> operation)
{
    auto ended = std::make_shared<bool>(false);
    // Dropping the returned task does not stop it: a QCoro task starts at once and runs on to its
    // end without being awaited.
    markWhenDone(std::move(operation), ended);
    return ended;
}

QString textOf(const Json &object, const char *key)
{
    // A missing key becomes null, and null, like a number or an object, gives the empty string.
    const Json value = object.value(key, Json());
    return value.is_string() ? fromStd(value.get<std::string>()) : QString();
}

} // namespace

ClientCommands::ClientCommands(Vpncontroller &vpn, QObject *parent) : QObject(parent), m_vpn(vpn) {}

QCoro::Task<Json> ClientCommands::answer(Json request)
{
    QPointer<ClientCommands> self(this);
    const QString name = textOf(request, "command");
    // GCC 12 mishandles temporaries inside co_await expressions and braced
    // lists of pairs inside coroutines: every value is made before its
    // wait, every answer outside the coroutine.
    const std::function<bool()> ready = [this] { return m_ready; };
    // False means that the limit passed or that this object was destroyed during the wait; self
    // tells the two apart.
    if (!co_await waitUntil(ready, m_limits.ready)) {
        if (self)
            co_return refusal(commandprotocol::kTimedOut);
        co_return Json::object();
    }
    if (!self)
        co_return Json::object();
    // Comes before the command's name is looked at, so an unknown command also gets this refusal
    // while nobody is signed in.
    if (!signedIn())
        co_return refusal(commandprotocol::kNotSignedIn);
    if (name == commandprotocol::kStatus)
        co_return done();
    if (name == commandprotocol::kLocations)
        co_return withLocations();
    if (name == commandprotocol::kConnect) {
        const QString location = textOf(request, "location");
        co_return co_await connectTo(location);
    }
    if (name == commandprotocol::kDisconnect)
        co_return co_await disconnect();
    co_return refusal(commandprotocol::kUnknownCommand);
}

QCoro::Task<Json> ClientCommands::connectTo(QString location)
{
    // Without a name the selected place is taken. The range check below catches the -1 of an
    // unmatched name as well as a selected index the catalogue does not hold, such as 0 with an
    // empty list.
    const int index = location.isEmpty() ? m_vpn.selectedServerIndex() : locationNamed(location);
    if (index < 0 || index >= m_vpn.catalogue().serverResponse().servers.size())
        co_return refusal(commandprotocol::kNoSuchLocation);
    const ConnectionPhase now = m_vpn.phase();
    const bool samePlace = m_vpn.connection().currentHost().location == index;
    if (now == ConnectionPhase::up && samePlace)
        co_return done();

    // Listens from before the operation starts, since that may show an error before its first
    // wait.
    commandanswers::ShownErrors errors;
    QPointer<ClientCommands> self(this);
    bool finished = true;
    // A connect already under way to the wanted place skips this block: the toggle that starts a
    // tunnel is also what disconnect() uses to end one.
    if (isDown(now) || !samePlace || now == ConnectionPhase::stopping) {
        // The power button for the selected place, else the location change.
        const std::shared_ptr<bool> ended = isDown(now) && index == m_vpn.selectedServerIndex()
            ? startTracked(m_vpn.toggleVpn())
            : startTracked(m_vpn.changeCountry(index));
        // Copies the shared pointer, so the flag stays valid whichever of the waiter and the
        // operation ends first.
        const std::function<bool()> hasEnded = [ended] { return *ended; };
        finished = co_await waitUntil(hasEnded, m_limits.connect);
    }
    // A connect to this place already under way: its end is waited for.
    const std::function<bool()> settled = [this] {
        return !m_vpn.isConnecting() && m_vpn.phase() != ConnectionPhase::starting;
    };
    // self is tested first: with the object gone, the short circuit keeps m_vpn from being read.
    if (self && finished && m_vpn.phase() != ConnectionPhase::up)
        finished = co_await waitUntil(settled, m_limits.connect);
    // Has to precede the test of finished, because a destroyed object also makes the wait return
    // false, and refusal() reads members.
    if (!self)
        co_return Json::object();
    if (!finished)
        co_return refusal(commandprotocol::kTimedOut, errors.last());
    // The end of the operation says nothing about its success; the phase decides.
    if (m_vpn.phase() != ConnectionPhase::up)
        co_return refusal(commandprotocol::kFailed, errors.last());
    co_return done();
}

QCoro::Task<Json> ClientCommands::disconnect()
{
    commandanswers::ShownErrors errors;
    QPointer<ClientCommands> self(this);
    // Taken before the stop changes it. Connecting and disconnecting count as well, so ending a
    // half-made connection is answered with "connected".
    const bool wasConnected = m_vpn.connectionStatus() != ConnectionStatus::disconnected;
    bool finished = true;
    // A stop already under way is not toggled again; the second wait sees it through.
    if (isUnderWay(m_vpn.phase()) && m_vpn.phase() != ConnectionPhase::stopping) {
        const std::shared_ptr<bool> ended = startTracked(m_vpn.toggleVpn());
        const std::function<bool()> hasEnded = [ended] { return *ended; };
        finished = co_await waitUntil(hasEnded, m_limits.disconnect);
    }
    const std::function<bool()> stopped = [this] { return m_vpn.phase() != ConnectionPhase::stopping; };
    if (self && finished)
        finished = co_await waitUntil(stopped, m_limits.disconnect);
    if (!self)
        co_return Json::object();
    if (!finished)
        co_return refusal(commandprotocol::kTimedOut, errors.last());
    if (m_vpn.connectionStatus() != ConnectionStatus::disconnected)
        co_return refusal(commandprotocol::kFailed, errors.last());
    co_return done(wasConnected ? "connected" : "disconnected");
}

// Sleeps 50 ms between tries, which lets the event loop carry the operation on. The condition is
// tested before the clock, so one that already holds succeeds even with a limit of zero, and one
// met during the last sleep still counts.
QCoro::Task<bool> ClientCommands::waitUntil(std::function<bool()> done, std::chrono::milliseconds limit)
{
    QPointer<ClientCommands> self(this);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            co_return false;
        co_await QCoro::sleepFor(50ms);
        // The condition may read members of this object, so its existence is checked before the
        // loop calls done() again.
        if (!self)
            co_return false;
    }
    co_return true;
}

bool ClientCommands::signedIn() const
{
    // Read from the store at each call, so signing in or out is seen by the next request.
    const Json token = m_vpn.store().read(QString(keys::token));
    return token.is_string() && !token.get<std::string>().empty();
}

int ClientCommands::locationNamed(const QString &nameOrId) const
{
    const MainServerList &servers = m_vpn.catalogue().serverResponse().servers;
    bool isNumber = false;
    // Text that reads as a whole number is matched against ids alone: " 12 " looks for id 12, and
    // a place whose name is just digits is not found by that name. Other text is compared with the
    // names regardless of case, and the first match wins.
    const qint64 id = nameOrId.trimmed().toLongLong(&isNumber);
    for (int i = 0; i < servers.size(); ++i) {
        if (isNumber ? servers.at(i)->id == id : servers.at(i)->name.compare(nameOrId.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Json ClientCommands::status() const
{
    const ConnectionPhase phase = m_vpn.phase();
    const Connection &connection = m_vpn.connection();
    const MainServerList &servers = m_vpn.catalogue().serverResponse().servers;
    Json status = Json::object();
    status["phase"] = toStd(phaseKey(phase));
    status["status"] = toStd(statusKey(m_vpn.connectionStatus()));
    // Under way: where the tunnel goes; else the place the next connect takes.
    const ChosenHost &host = connection.currentHost();
    const int place = isUnderWay(phase) && !host.isEmpty() ? host.location : m_vpn.selectedServerIndex();
    if (place >= 0 && place < servers.size()) {
        status["location"] = toStd(servers.at(place)->name);
        status["locationId"] = servers.at(place)->id;
    } else {
        status["location"] = nullptr;
        status["locationId"] = nullptr;
    }
    status["host"] = isUnderWay(phase) && !host.isEmpty() ? Json(toStd(host.domain)) : Json();
    const Json stored = m_vpn.store().read(QString(keys::connectTime));
    // The stored time counts only while connected; one left in the store from an earlier
    // connection gives null.
    const std::optional<QDateTime> since = stored.is_string() && m_vpn.connectionStatus() == ConnectionStatus::connected
        ? parseConnectTime(fromStd(stored.get<std::string>()))
        : std::nullopt;
    // Qt writes a local time in ISO form without its offset. Converting to a fixed offset first
    // adds one, as in 14:00:00+02:00, so the reader gets the same instant.
    status["since"] = since ? Json(toStd(since->toOffsetFromUtc(since->offsetFromUtc()).toString(Qt::ISODate))) : Json();
    status["killSwitch"] = connection.killSwitchAvailable() ? (connection.killSwitchEnabled() ? "on" : "off") : "unavailable";
    // What the tunnel service reports of its rules beside the kill switch
    // goes here, beside it, once the client reads it: "alwaysRequireVpn"
    // and "rulesHold".
    return status;
}

Json ClientCommands::locations() const
{
    Json list = Json::array();
    for (const MainServerPtr &location : m_vpn.catalogue().serverResponse().servers) {
        Json cities = Json::array();
        // Empty names are passed along here; the text form drops them when it prints.
        for (const SubServer &sub : location->subServers)
            cities.push_back(toStd(sub.displayName()));
        // Becomes null when nothing was measured, so the key is present in each entry.
        const std::optional<std::int64_t> latency = latencyOf(*location);
        list.push_back(Json{{"id", location->id},
                            {"name", toStd(location->name)},
                            {"cities", cities},
                            {"latencyMs", latency ? Json(*latency) : Json()}});
    }
    return list;
}

Json ClientCommands::done(const char *was) const
{
    Json answer{{"ok", true}};
    // Passed by disconnect() alone; in other answers the key is absent rather than null.
    if (was)
        answer["was"] = was;
    return withStatus(std::move(answer));
}

Json ClientCommands::withLocations() const
{
    Json answer = done();
    answer["locations"] = locations();
    return answer;
}

Json ClientCommands::withStatus(Json answer) const
{
    answer["language"] = toStd(language::current());
    answer["status"] = status();
    return answer;
}

Json ClientCommands::refusal(QLatin1StringView error, const QString &detail) const
{
    Json answer{{"ok", false}, {"error", toStd(QString(error))}};
    if (!detail.isEmpty())
        answer["detail"] = toStd(detail);
    // Without a sign-in the answer carries no status, and the command line then works with an
    // empty object.
    if (signedIn())
        return withStatus(std::move(answer));
    answer["language"] = toStd(language::current());
    return answer;
}
