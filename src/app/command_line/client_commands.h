#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>

class Vpncontroller;

// The running client's side of the command line: answers each request of
// app/command_line/command_protocol.h from the controller, the way the
// window's own buttons would act. Every answer comes within its limit.
class ClientCommands : public QObject
{
    Q_OBJECT
public:
    struct Limits {
        // Until the start-up's work is done (the catalogue is in).
        std::chrono::milliseconds ready{40000};
        std::chrono::milliseconds connect{75000};
        std::chrono::milliseconds disconnect{30000};
    };

    explicit ClientCommands(Vpncontroller &vpn, QObject *parent = nullptr);
    void setLimits(const Limits &limits) { m_limits = limits; }

    // The start-up is over: requests that waited for it are answered.
    void setReady() { m_ready = true; }

    QCoro::Task<Json> answer(Json request);

    // What `brontavia status --json` and `locations --json` print.
    Json status() const;
    Json locations() const;

private:
    QCoro::Task<Json> connectTo(QString location);
    QCoro::Task<Json> disconnect();
    QCoro::Task<bool> waitUntil(std::function<bool()> done, std::chrono::milliseconds limit);
    bool signedIn() const;
    // The catalogue index of the location the server list shows by this
    // name or id; -1 when there is none.
    int locationNamed(const QString &nameOrId) const;
    // The answers: done, with the status (and what the connection was
    // before a disconnect), or with the locations beside it.
    Json done(const char *was = nullptr) const;
    Json withLocations() const;
    Json withStatus(Json answer) const;
    Json refusal(QLatin1StringView error, const QString &detail = {}) const;

    Vpncontroller &m_vpn;
    Limits m_limits;
    bool m_ready = false;
};
