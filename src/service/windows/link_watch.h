#pragma once

#include <functional>

// The IP helper's notices of a changed address or interface
// (NotifyUnicastIpAddressChange, NotifyIpInterfaceChange): changed() runs on
// a thread of its own, a moment after each burst of notices ends, so that
// "Allow local network" follows the links. False when the notices cannot be
// had (the quiet checks still run).
namespace linkwatch {

bool start(std::function<void()> changed);

} // namespace linkwatch
