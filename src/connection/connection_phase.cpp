/*
 * Decides how the connection moves between phases and how each phase looks from outside, all by
 * lookup in constant tables. A status read from a tunnel service is turned into an event by
 * serviceReport, with statusOf before it for a WireGuard stage, and nextPhase answers where that
 * event leads. The phase then gives its log name and its view through one shared row, and
 * isUnderWay and isDown are derived from that view. Nothing here keeps state, so the functions can
 * be called in any order and the caller holds the current phase.
 */
#include "connection/connection_phase.h"

#include <array>

namespace {

using enum ConnectionPhase;
using Event = ConnectionEvent;

// The pair of from and event is the key. A row whose two phases are equal accepts the event
// without moving, which differs from a refusal: up with serviceUp yields up, while reconnecting
// with serviceDown has no row and yields nothing.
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

// Returns the first matching row, so a pair must stay unique: a second row for it would never be
// reached. The same event can lead elsewhere by phase: serviceDown takes up to lost but stopping
// to idle.
std::optional<ConnectionPhase> nextPhase(ConnectionPhase now, ConnectionEvent event)
{
    for (const Step &step : kSteps)
        if (step.from == now && step.event == event)
            return step.to;
    return std::nullopt;
}

namespace {

using Status = ConnectionStatus;

// What each phase is called in the log and what the screens see in it.
struct PhaseRow {
    ConnectionPhase phase;
    const char *name;
    // Filled by position: status, isConnecting, connectRequested. Swapping the two flags would
    // still compile.
    ConnectionView view;
};
// idle and lost differ only in connectRequested, which stays true after a tunnel is lost.
constexpr std::array kPhases = {
    PhaseRow{idle, "idle", {Status::disconnected, false, false}},
    PhaseRow{fetching, "fetching", {Status::connecting, true, true}},
    PhaseRow{starting, "starting", {Status::connecting, false, true}},
    PhaseRow{up, "up", {Status::connected, false, true}},
    PhaseRow{lost, "lost", {Status::disconnected, false, true}},
    PhaseRow{reconnecting, "reconnecting", {Status::connecting, true, true}},
    PhaseRow{switching, "switching", {Status::connecting, true, true}},
    PhaseRow{stopping, "stopping", {Status::disconnecting, false, false}},
};

const PhaseRow &rowOf(ConnectionPhase phase)
{
    for (const PhaseRow &row : kPhases)
        if (row.phase == phase)
            return row;
    // A phase without a row is treated as the last one, stopping, so that row must stay last;
    // isUnderWay and isDown are then both false.
    return kPhases.back();
}

struct EventName {
    Event event;
    const char *name;
};
constexpr std::array kEventNames = {
    EventName{Event::connectAsked, "connect asked"},
    EventName{Event::configured, "configured"},
    EventName{Event::raised, "raised"},
    EventName{Event::failed, "failed"},
    EventName{Event::disconnectAsked, "disconnect asked"},
    EventName{Event::stopped, "stopped"},
    EventName{Event::hostLost, "host lost"},
    EventName{Event::gaveUp, "gave up"},
    EventName{Event::changeAsked, "change asked"},
    EventName{Event::serviceUp, "service reports up"},
    EventName{Event::serviceStarting, "service reports starting"},
    EventName{Event::serviceStopping, "service reports stopping"},
    EventName{Event::serviceDown, "service reports down"},
};

} // namespace

QString phaseName(ConnectionPhase phase)
{
    return QString::fromLatin1(rowOf(phase).name);
}

// An event without a row gets a null string, so a new event needs its entry in kEventNames too.
QString eventName(ConnectionEvent event)
{
    for (const EventName &entry : kEventNames)
        if (entry.event == event)
            return QString::fromLatin1(entry.name);
    return {};
}

ConnectionView viewOf(ConnectionPhase phase)
{
    return rowOf(phase).view;
}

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
        // Leaves the switch for the shared return, so a value outside the listed cases also counts
        // as serviceDown.
        break;
    }
    return Event::serviceDown;
}

// With no answer while up, this gives disconnected and serviceReport gives serviceDown;
// listenWireguardStatus then reconnects if it has a tunnel configuration, and otherwise the table
// leads to lost.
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

// Read from the view, so changing a status in kPhases also changes what toggleWireguard does.
// Stopping is neither under way nor down, and a toggle then does nothing.
bool isUnderWay(ConnectionPhase phase)
{
    const ConnectionStatus status = viewOf(phase).status;
    return status == ConnectionStatus::connected || status == ConnectionStatus::connecting;
}

bool isDown(ConnectionPhase phase)
{
    return viewOf(phase).status == ConnectionStatus::disconnected;
}
