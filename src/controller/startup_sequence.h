#pragma once

#include <QCoro/QCoroTask>

class Vpncontroller;

// The start-up work behind the splash screen: the tunnel service, the saved
// protocol, the cached documents and the catalogue (the saved location and
// the favourites come back when the controller is registered), then the
// connect on start where the user asked for it. Never fails; each step
// handles its own failures.
QCoro::Task<void> runStartupSequence(Vpncontroller &vpn);
