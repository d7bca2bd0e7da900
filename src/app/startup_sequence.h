#pragma once

#include <QCoro/QCoroTask>

class Vpncontroller;

// The start-up work behind the splash screen: the tunnel service, the saved
// protocol, the cached documents and the catalogue with the favourites and
// the saved location. Never fails; each step handles its own failures.
QCoro::Task<void> runStartupSequence(Vpncontroller &vpn);
