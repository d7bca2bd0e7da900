#pragma once

#include <functional>

// nftables' change notifications: any table added, changed or deleted, by
// anyone; and the links' (a link up or down, an address come or gone), which
// "Allow local network" follows. The watch runs on a thread of its own, so that nothing a caller
// does (a slow polkit, a caller that never finishes its request) holds it
// back: look() runs at start, after every burst of notices until a look
// changes nothing, and every 30 s when nftables says nothing (or, where the
// kernel will not tell, every 30 s alone).
namespace rulesetwatch {

// Starts the thread; false when the kernel will not tell of changes (the
// quiet check still runs).
bool start(std::function<void()> look);

} // namespace rulesetwatch
