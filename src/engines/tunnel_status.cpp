/*
 * Reads the JSON a tunnel's privileged half prints into a TunnelStatus. Only an answer that is no
 * JSON object is refused as a whole; inside an object each field is judged by itself, so an unfit
 * list entry or age is dropped and the rest still counts. The lists are capped, which bounds what
 * a long answer can put into the status.
 */
#include "engines/tunnel_status.h"

#include "core/json.h"
#include "core/json_read.h"
#include "tunnel_protocol/strict_values.h"

#include <QString>

std::optional<TunnelStatus> readTunnelStatus(const QByteArray &printed)
{
    const std::optional<Json> answer = parseJson(printed.trimmed());
    if (!answer || !answer->is_object())
        return std::nullopt;
    TunnelStatus status;
    const QString link = jsonread::text(jsonread::member(*answer, "interface"));
    // Any text other than "up" or "down" counts as absent.
    status.link = link == QLatin1String("up")     ? TunnelStatus::Link::up
                  : link == QLatin1String("down") ? TunnelStatus::Link::down
                                                  : TunnelStatus::Link::absent;
    status.kept = jsonread::flag(jsonread::member(*answer, "kept"));
    status.killSwitch = jsonread::flag(jsonread::member(*answer, "killSwitch"));
    // An answer without this key counts as available, as the struct's default does; only a key
    // that is present can say otherwise.
    status.killSwitchAvailable = !answer->contains("killSwitchAvailable")
        || jsonread::flag(jsonread::member(*answer, "killSwitchAvailable"));
    status.protection.alwaysRequireVpn = jsonread::flag(jsonread::member(*answer, "alwaysRequireVpn"));
    status.protection.localNetwork = jsonread::flag(jsonread::member(*answer, "localNetwork"));
    status.protection.blocking = jsonread::flag(jsonread::member(*answer, "blocking"));
    if (answer->contains("allowedLocal") && (*answer)["allowedLocal"].is_array()) {
        // The first 64 strings are kept as they came, without a check that they are prefixes;
        // entries of another type are passed over and do not count.
        for (const Json &prefix : (*answer)["allowedLocal"])
            if (prefix.is_string() && status.protection.allowedLocal.size() < 64)
                status.protection.allowedLocal << QString::fromStdString(prefix.get<std::string>());
    }
    if (answer->contains("serviceHosts") && (*answer)["serviceHosts"].is_object()) {
        for (const auto &[name, addresses] : (*answer)["serviceHosts"].items()) {
            const QString host = QString::fromStdString(name);
            // Once eight hosts are stored, the remaining names are passed over.
            if (!strict::isHostName(host) || !addresses.is_array() || status.protection.serviceHosts.size() >= 8)
                continue;
            QStringList found;
            for (const Json &address : addresses) {
                const QString text = address.is_string() ? QString::fromStdString(address.get<std::string>()) : QString();
                if ((strict::isIpv4(text) || strict::isIpv6(text)) && found.size() < 8)
                    found << text;
            }
            // A host with no valid address is left out and uses none of the eight places, so each
            // stored host has at least one address.
            if (!found.isEmpty())
                status.protection.serviceHosts.insert(host, found);
        }
    }
    // Three cases stay apart: a missing key leaves the handshake unknown, null means there was
    // none, and 42 means 42 seconds ago. A negative number, a fraction or a text also leaves it
    // unknown.
    if (answer->contains("handshakeAge")) {
        const Json &age = (*answer)["handshakeAge"];
        if (age.is_null())
            status.handshake.kind = LastHandshake::Kind::none;
        else if (age.is_number_integer() && age.get<std::int64_t>() >= 0)
            status.handshake = {LastHandshake::Kind::at, std::chrono::seconds(age.get<std::int64_t>())};
    }
    return status;
}
