/*
 * Collects what identifies this machine and packs it into one JSON object. fields() drives the
 * work: it reads the identifier, then the name and type, then waits for the address lookup. Only
 * an unreadable identifier makes it fail; the name and the address fall back to fixed texts, so a
 * failed lookup costs time but not the result.
 */
#include "api/device_description.h"

#include "api/http_client.h"
#include "core/build_settings.h"
#include "core/device_identity.h"
#include "core/devlog.h"
#include "core/json_read.h"

using namespace std::chrono_literals;

Result<QString> DeviceDescription::deviceId() const
{
    return device::machineId();
}

QString DeviceDescription::deviceName() const
{
    const Result<QString> name = device::computerName();
    if (!name) {
        devlog::warn(lcAccount(), QStringLiteral("Error getting device name: ") + name.error());
        return QStringLiteral("Unknown Device");
    }
    return *name;
}

QCoro::Task<QString> DeviceDescription::publicIpAddress()
{
    HttpRequest request;
    request.url = settings::publicIpUrl();
    request.timeout = 5s;
    request.timeoutText = QStringLiteral("IP lookup timed out");
    const HttpResponse response = co_await m_http.send(std::move(request));
    // A request that got no answer enters here too, because json() then returns the network error
    // and the warning can log it. An answer with a status other than 200 goes straight to the
    // fallback.
    if (!response.received || response.status == 200) {
        const Result<Json> body = response.json(QStringLiteral("FormatException: the reply is not JSON"));
        if (!body) {
            devlog::warn(lcAccount(), QStringLiteral("Error getting IP from API: ") + body.error());
        } else if (body->is_object()) {
            const QString address = jsonread::textForm(jsonread::member(*body, "query"));
            // An empty text counts as no address and falls through to the fallback.
            if (!address.isEmpty()) {
                devlog::write(lcAccount(), QStringLiteral("IP Address from API: ") + address);
                co_return address;
            }
        }
    }
    devlog::write(lcAccount(), QStringLiteral("Using fallback static IP"));
    co_return QStringLiteral("0.0.0.0");
}

QCoro::Task<Result<Json>> DeviceDescription::fields()
{
    // Checked before the lookup is started, so a failure here returns without any network traffic.
    const Result<QString> id = deviceId();
    if (!id)
        co_return failure(id.error());
    const QString name = deviceName();
    const QString type = deviceType();
    const QString address = co_await publicIpAddress();
    Json fields = Json::object();
    fields["device_id"] = toStd(*id);
    fields["device_name"] = toStd(name);
    fields["platform"] = "windows";
    fields["device_type"] = toStd(type);
    fields["ip_address"] = toStd(address);
    co_return fields;
}
