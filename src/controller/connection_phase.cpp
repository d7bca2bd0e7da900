/*
 * Holds the connection's rules as a table and a few pure functions, with no state of its own:
 * Connection keeps the present phase and asks nextPhase where an event leads. What the tunnel
 * reports takes the path from statusOf to serviceReport to nextPhase, so it obeys the same table
 * as the user's requests. The way out is viewOf, which reduces a phase to the status and two flags
 * that screens follow.
 */
#include "controller/connection_phase.h"

#include <array>

namespace {

using enum ConnectionPhase;
using Event = ConnectionEvent;

// One row of the table: in phase from, event leads to phase to. A row whose from and to are equal
// accepts the event without a move, which differs from having no row. No service report has a row
// from fetching, reconnecting or switching, so a report that arrives there cannot disturb the work
// under way.
struct Step {
    ConnectionPhase from;
    Event event;
    ConnectionPhase to;
};

// Every move the connection may make. A pair not listed is refused.
constexpr std::array kSteps = {
    // A connect and its two steps.
    Step{idle, Event::connectAsked, fetching},
    Step{lost, Event::connectAsked, fetching},
    Step{switching, Event::connectAsked, fetching},
    Step{fetching, Event::configured, starting},
    Step{starting, Event::raised, up},
    Step{fetching, Event::failed, idle},
    Step{starting, Event::failed, idle},
    // The user's disconnect ends anything, and a second one changes nothing.
    Step{idle, Event::disconnectAsked, stopping},
    Step{fetching, Event::disconnectAsked, stopping},
    Step{starting, Event::disconnectAsked, stopping},
    Step{up, Event::disconnectAsked, stopping},
    Step{lost, Event::disconnectAsked, stopping},
    Step{reconnecting, Event::disconnectAsked, stopping},
    Step{switching, Event::disconnectAsked, stopping},
    Step{stopping, Event::disconnectAsked, stopping},
    Step{stopping, Event::stopped, idle},
    // A tunnel that dies is raised again, until that is given up.
    Step{up, Event::hostLost, reconnecting},
    Step{lost, Event::hostLost, reconnecting},
    Step{reconnecting, Event::raised, up},
    Step{reconnecting, Event::gaveUp, lost},
    // A location change while a tunnel is under way.
    Step{fetching, Event::changeAsked, switching},
    Step{starting, Event::changeAsked, switching},
    Step{up, Event::changeAsked, switching},
    Step{reconnecting, Event::changeAsked, switching},
    Step{switching, Event::failed, idle},
    // What the tunnel service reports, where nothing of ours is under way.
    Step{idle, Event::serviceUp, up},
    Step{lost, Event::serviceUp, up},
    Step{starting, Event::serviceUp, up},
    Step{up, Event::serviceUp, up},
    Step{idle, Event::serviceStarting, starting},
    Step{lost, Event::serviceStarting, starting},
    Step{starting, Event::serviceStarting, starting},
    Step{up, Event::serviceStarting, starting},
    Step{idle, Event::serviceStopping, stopping},
    Step{lost, Event::serviceStopping, stopping},
    Step{starting, Event::serviceStopping, stopping},
    Step{up, Event::serviceStopping, stopping},
    Step{stopping, Event::serviceStopping, stopping},
    Step{idle, Event::serviceDown, idle},
    Step{stopping, Event::serviceDown, idle},
    Step{starting, Event::serviceDown, lost},
    Step{up, Event::serviceDown, lost},
    Step{lost, Event::serviceDown, lost},
};

} // namespace

// Each pair of phase and event is listed once, so the order of the rows does not matter; a second
// row for the same pair would never be reached. For example, up with serviceDown gives lost, while
// fetching with serviceDown matches nothing and gives nullopt, which Connection::handle logs as
// refused.
std::optional<ConnectionPhase> nextPhase(ConnectionPhase now, ConnectionEvent event)
{
    for (const Step &step : kSteps)
        if (step.from == now && step.event == event)
            return step.to;
    return std::nullopt;
}

// The name used in the log line of a refused event. The last phase leaves the switch by break, so
// every path returns a text; with no default, a compiler that warns about unhandled enumerators
// can point out a new phase.
QString phaseName(ConnectionPhase phase)
{
    switch (phase) {
    case idle:
        return QStringLiteral("idle");
    case fetching:
        return QStringLiteral("fetching");
    case starting:
        return QStringLiteral("starting");
    case up:
        return QStringLiteral("up");
    case lost:
        return QStringLiteral("lost");
    case reconnecting:
        return QStringLiteral("reconnecting");
    case switching:
        return QStringLiteral("switching");
    case stopping:
        break;
    }
    return QStringLiteral("stopping");
}

// Events that come from the tunnel service start with "service reports", which tells them apart in
// the log from the steps of our own, such as "raised" or "stopped".
QString eventName(ConnectionEvent event)
{
    switch (event) {
    case Event::connectAsked:
        return QStringLiteral("connect asked");
    case Event::configured:
        return QStringLiteral("configured");
    case Event::raised:
        return QStringLiteral("raised");
    case Event::failed:
        return QStringLiteral("failed");
    case Event::disconnectAsked:
        return QStringLiteral("disconnect asked");
    case Event::stopped:
        return QStringLiteral("stopped");
    case Event::hostLost:
        return QStringLiteral("host lost");
    case Event::gaveUp:
        return QStringLiteral("gave up");
    case Event::changeAsked:
        return QStringLiteral("change asked");
    case Event::serviceUp:
        return QStringLiteral("service reports up");
    case Event::serviceStarting:
        return QStringLiteral("service reports starting");
    case Event::serviceStopping:
        return QStringLiteral("service reports stopping");
    case Event::serviceDown:
        break;
    }
    return QStringLiteral("service reports down");
}

// Several phases share a status, and the flags tell them apart: fetching and starting both show
// connecting, idle and lost both show disconnected. Connection emits a signal just for the parts
// that differ between two views, so a move from reconnecting to switching, whose views are equal,
// changes only the phase.
ConnectionView viewOf(ConnectionPhase phase)
{
    switch (phase) {
    case idle:
        return {ConnectionStatus::disconnected, false, false};
    case fetching:
        return {ConnectionStatus::connecting, true, true};
    case starting:
        return {ConnectionStatus::connecting, false, true};
    case up:
        return {ConnectionStatus::connected, false, true};
    case lost:
        // Differs from idle in the last flag alone: the tunnel is down, but the user's wish to be
        // connected still stands.
        return {ConnectionStatus::disconnected, false, true};
    case reconnecting:
    case switching:
        return {ConnectionStatus::connecting, true, true};
    case stopping:
        break;
    }
    return {ConnectionStatus::disconnecting, false, false};
}

// Gives an event for every status, and leaves it to the table whether that event means anything in
// the present phase.
ConnectionEvent serviceReport(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::connected:
        return Event::serviceUp;
    case ConnectionStatus::connecting:
        return Event::serviceStarting;
    case ConnectionStatus::disconnecting:
        return Event::serviceStopping;
    case ConnectionStatus::disconnected:
        break;
    }
    return Event::serviceDown;
}

// No stage at all, and any stage other than the three named, counts as disconnected. In phase up,
// a missing stage thus becomes serviceDown and leads to lost.
ConnectionStatus statusOf(std::optional<WireguardStage> stage)
{
    if (!stage)
        return ConnectionStatus::disconnected;
    switch (*stage) {
    case WireguardStage::connected:
        return ConnectionStatus::connected;
    case WireguardStage::connecting:
        return ConnectionStatus::connecting;
    case WireguardStage::disconnecting:
        return ConnectionStatus::disconnecting;
    default:
        return ConnectionStatus::disconnected;
    }
}

// True for fetching, starting, up, reconnecting and switching. This is not the opposite of isDown:
// stopping is neither under way nor down.
bool isUnderWay(ConnectionPhase phase)
{
    const ConnectionStatus status = viewOf(phase).status;
    return status == ConnectionStatus::connected || status == ConnectionStatus::connecting;
}

// True for idle and lost, whether or not the user still wants the connection.
bool isDown(ConnectionPhase phase)
{
    return viewOf(phase).status == ConnectionStatus::disconnected;
}
