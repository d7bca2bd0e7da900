#pragma once

#include "service/tunnel_record.h"

#include <optional>
#include <string>

// The interface of that name as the kernel tells it over rtnetlink, in the
// caller's network namespace: its index and link kind ("wireguard", "tun",
// "" for a link without one such as loopback). What `ip -details link show`
// prints, without starting a program. Nothing when there is no such
// interface or the kernel's answer is not one.
std::optional<service::LinkIdentity> readLinkOverNetlink(const std::string &name);

// The same read from what `ip -details -json link show dev NAME` prints, or
// nothing when the text is not that: the tests hold the two side by side.
std::optional<service::LinkIdentity> readLinkIdentity(const std::string &json);
