#pragma once

#include <QLatin1StringView>

// What the command line and the running client say to each other over the
// one-instance socket (app/single_instance.h). A request is a JSON object:
//
//     {"command": "status" | "locations" | "connect" | "disconnect",
//      "location": "Germany"}                      (connect only; optional)
//
// The answer is one JSON object: "ok", the client's "language" (so the
// command line speaks the language the user chose in the window), and
// - "status": the connection as `brontavia status --json` prints it;
// - "locations": the list `brontavia locations --json` prints;
// - "was": after a disconnect, "connected" or "disconnected" before it;
// - on a refusal, "error" (one of the names below) and, where the client
//   showed one, the "detail" it showed the user.
namespace commandprotocol {

inline constexpr QLatin1StringView kStatus{"status"};
inline constexpr QLatin1StringView kLocations{"locations"};
inline constexpr QLatin1StringView kConnect{"connect"};
inline constexpr QLatin1StringView kDisconnect{"disconnect"};

// Why a command was refused or did not succeed.
inline constexpr QLatin1StringView kNotSignedIn{"notSignedIn"};
inline constexpr QLatin1StringView kNoSuchLocation{"noSuchLocation"};
inline constexpr QLatin1StringView kFailed{"failed"};
inline constexpr QLatin1StringView kTimedOut{"timedOut"};
inline constexpr QLatin1StringView kUnknownCommand{"unknownCommand"};

} // namespace commandprotocol
