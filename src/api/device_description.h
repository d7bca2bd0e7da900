#pragma once

#include "core/json.h"
#include "core/result.h"

#include <QCoro/QCoroTask>
#include <QString>

class HttpClient;

// How login and sign-up describe this machine to the service: its
// identifier, name and type, and the public address it is seen from.
class DeviceDescription
{
public:
    explicit DeviceDescription(HttpClient &http) : m_http(http) {}

    // The machine identifier ("" when the system has none); a failure when
    // it cannot be read.
    Result<QString> deviceId() const;
    // The computer's name, or "Unknown Device".
    QString deviceName() const;
    QString deviceType() const { return QStringLiteral("Windows"); }
    // The address the lookup service sees, or "0.0.0.0" when it cannot say.
    QCoro::Task<QString> publicIpAddress();

    // device_id, device_name, platform, device_type and ip_address; fails
    // when the machine identifier cannot be read.
    QCoro::Task<Result<Json>> fields();

private:
    HttpClient &m_http;
};
