#pragma once

#include "tunnel_helper/tunnel_record.h"

#include <optional>
#include <string>

// The interface of that name as the kernel tells it over rtnetlink, in the
// caller's network namespace: its index and link kind ("wireguard", "tun",
// "" for a link without one such as loopback). What `ip -details link show`
// prints, without starting a program. Nothing when there is no such
// interface or the kernel's answer is not one.
std::optional<LinkIdentity> readLinkOverNetlink(const std::string &name);
