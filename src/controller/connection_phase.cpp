#include "controller/connection_phase.h"

ConnectionView viewOf(ConnectionPhase phase)
{
    switch (phase) {
    case ConnectionPhase::idle:
        return {ConnectionStatus::disconnected, false, false};
    case ConnectionPhase::fetching:
        return {ConnectionStatus::connecting, true, true};
    case ConnectionPhase::starting:
        return {ConnectionStatus::connecting, false, true};
    case ConnectionPhase::up:
        return {ConnectionStatus::connected, false, true};
    case ConnectionPhase::lost:
        return {ConnectionStatus::disconnected, false, true};
    case ConnectionPhase::reconnecting:
        return {ConnectionStatus::connecting, true, true};
    case ConnectionPhase::stopping:
        break;
    }
    return {ConnectionStatus::disconnecting, false, false};
}

ConnectionPhase phaseShowing(ConnectionStatus status, ConnectionPhase now)
{
    switch (status) {
    case ConnectionStatus::connected:
        return ConnectionPhase::up;
    case ConnectionStatus::connecting:
        return ConnectionPhase::starting;
    case ConnectionStatus::disconnecting:
        return ConnectionPhase::stopping;
    case ConnectionStatus::disconnected:
        break;
    }
    return viewOf(now).connectRequested ? ConnectionPhase::lost : ConnectionPhase::idle;
}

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

bool isUnderWay(ConnectionPhase phase)
{
    const ConnectionStatus status = viewOf(phase).status;
    return status == ConnectionStatus::connected || status == ConnectionStatus::connecting;
}

bool isDown(ConnectionPhase phase)
{
    return viewOf(phase).status == ConnectionStatus::disconnected;
}
