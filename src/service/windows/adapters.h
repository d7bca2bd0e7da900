#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <optional>
#include <string>
#include <vector>

// The machine's network adapters as the IP helper lists them.
namespace adapters {

// GetAdaptersAddresses's list for those flags, in a buffer of its own (the
// first adapter at its start); empty when the list cannot be read.
std::vector<unsigned char> list(ULONG flags);

inline const IP_ADAPTER_ADDRESSES *first(const std::vector<unsigned char> &listed)
{
    return listed.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES *>(listed.data());
}

// An IPv4 or IPv6 socket address as text; nothing for any other.
std::optional<std::string> addressText(const SOCKADDR *address);

} // namespace adapters
