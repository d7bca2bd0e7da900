#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// Strict readers for the values of a WireGuard configuration and of a server
// address: each accepts exactly one spelling of a value, the one WireGuard's
// tools and the kernel read the same way. Qt's own readers are lenient
// (shorthand and hex IPv4, scope ids after '%', base64 with stray bits, a
// stop at a NUL), and a value read one way here and another way by wg-quick
// or ip is a value nobody checked; so none of them is used.
namespace strict {

// Four decimal octets, 0 to 255, without leading zeros ("10.8.0.2").
bool isIpv4(QStringView text);

// An IPv6 address in a form inet_pton accepts (hex groups, one "::", an
// optional dotted IPv4 tail); never with a scope id.
bool isIpv6(QStringView text);

// An IPv4 or IPv6 address, optionally with "/prefix" (decimal, no leading
// zeros, at most 32 or 128).
bool isAddressWithPrefix(QStringView text);

// Decimal digits only, no sign, no leading zeros, at most max.
std::optional<std::uint64_t> decimal(QStringView text, std::uint64_t max);

// A DNS host name: labels of letters, digits, '-' and '_' (not starting
// with '-'), joined by single dots, 253 characters at most; never one that
// a resolver would read as a number ("167772160", "0x0a080000", "10.8.0").
bool isHostName(QStringView text);

// A WireGuard key as wg reads it: 44 base64 characters ending in '=' that
// decode to 32 bytes, with the unused low bits of the last character zero.
bool isWireguardKey(QStringView text);

// True when the text holds a control character other than a tab or the
// carriage return of a CRLF line end.
bool hasControlCharacter(QStringView text);

} // namespace strict
