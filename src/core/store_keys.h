/*
 * Holds the key strings as compile-time views, so using one allocates nothing and static data such
 * as the credential list in store.cpp can be built from them at start-up. The strings are the
 * saved format: changing one makes the value stored under the old spelling unreachable. A new key
 * goes to the plain file unless it is also added to that list.
 */
#pragma once

#include <QLatin1StringView>

// Every key of the persistent store, spelled as stored.
namespace keys {
// On the credential list, like password: kept in the vault, never written to the JSON file.
inline constexpr QLatin1StringView token{"token"};
inline constexpr QLatin1StringView name{"name"};
inline constexpr QLatin1StringView password{"password"};
inline constexpr QLatin1StringView email{"email"};
inline constexpr QLatin1StringView role{"role"};
inline constexpr QLatin1StringView social{"social"};
inline constexpr QLatin1StringView logged{"logged"};
inline constexpr QLatin1StringView userConsent{"user_consent"};
inline constexpr QLatin1StringView servers{"servers"};
inline constexpr QLatin1StringView cachedTos{"cached_tos"};
inline constexpr QLatin1StringView cachedPrivacyPolicy{"cached_privacy_policy"};
inline constexpr QLatin1StringView cachedAboutUs{"cached_about_us"};
inline constexpr QLatin1StringView optionsLastFetched{"options_last_fetched"};
// Camel case and underscores are mixed among these strings; keep each as it is, since lookups
// match exactly.
inline constexpr QLatin1StringView selectedServer{"selectedServer"};
inline constexpr QLatin1StringView selectedSubServer{"selectedSubServer"};
inline constexpr QLatin1StringView favoriteServers{"favoriteServers"};
inline constexpr QLatin1StringView killSwitchEnabled{"killSwitchEnabled"};
inline constexpr QLatin1StringView autoConnect{"autoConnect"};
// The language chosen in Settings; absent or "" follows the system.
inline constexpr QLatin1StringView language{"language"};
inline constexpr QLatin1StringView protocol{"protocol"};
inline constexpr QLatin1StringView connectTime{"connectTime"};
// On the credential list, because the configuration text carries a private key.
inline constexpr QLatin1StringView fallbackWireguardConfig{"fallback_wireguard_config"};
// The agent base URL the fallback configuration came from: it is used for
// that host only.
inline constexpr QLatin1StringView fallbackWireguardServerUrl{"fallback_wireguard_server_url"};
// This and currentWireguardQr are on the credential list; the address, client and server URL
// beside them are saved in the plain file.
inline constexpr QLatin1StringView currentWireguardConfig{"current_wireguard_config"};
inline constexpr QLatin1StringView currentWireguardIp{"current_wireguard_ip"};
inline constexpr QLatin1StringView currentWireguardClient{"current_wireguard_client"};
inline constexpr QLatin1StringView currentWireguardQr{"current_wireguard_qr"};
inline constexpr QLatin1StringView currentWireguardServerUrl{"current_wireguard_server_url"};
inline constexpr QLatin1StringView dnsServers{"dns_servers"};
inline constexpr QLatin1StringView splitTunnelMode{"split_tunnel_mode"};
inline constexpr QLatin1StringView selectedApps{"selected_apps"};
} // namespace keys
