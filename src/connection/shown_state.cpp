/*
 * Maps the connection's phase, together with what blocks traffic meanwhile, to the one state the
 * user is shown.
 */
#include "connection/shown_state.h"

ShownState shownStateOf(ConnectionPhase phase, const ShownFacts &facts)
{
    switch (phase) {
    case ConnectionPhase::up:
        return ShownState::connected;
    case ConnectionPhase::reconnecting:
        return facts.killSwitchHolds ? ShownState::reconnectingHeld : ShownState::reconnecting;
    case ConnectionPhase::fetching:
    case ConnectionPhase::starting:
    case ConnectionPhase::switching:
        return ShownState::connecting;
    case ConnectionPhase::stopping:
        return ShownState::disconnecting;
    // Neither phase has a tunnel, so the service's rules alone decide between blocked and
    // disconnected.
    case ConnectionPhase::idle:
    case ConnectionPhase::lost:
        break;
    }
    return facts.rulesBlock ? ShownState::blocked : ShownState::disconnected;
}
