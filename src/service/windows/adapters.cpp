/*
 * Reads Windows' adapter list into a byte buffer and turns socket addresses into text. The entries
 * link to one another inside that buffer, so pointers into it last only as long as the vector is
 * kept unchanged.
 */
#include "service/windows/adapters.h"

namespace adapters {

std::vector<unsigned char> list(ULONG flags)
{
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    // Starts as an overflow so that the loop runs at once; each retry uses the size the last call
    // wrote back.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the call that sizes it and the next.
    for (int tries = 0; tries < 4 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()),
                                      &size);
    }
    // Cleared so that first() gives null, not a pointer to an unfilled entry.
    if (result != NO_ERROR)
        buffer.clear();
    return buffer;
}

std::optional<std::string> addressText(const SOCKADDR *address)
{
    if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
        return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    const void *bytes = address->sa_family == AF_INET
        ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(address)->sin_addr)
        : static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr);
    if (!inet_ntop(address->sa_family, bytes, text, sizeof text))
        return std::nullopt;
    return std::string(text);
}

} // namespace adapters
