// Vpncontroller: the server report.
#include "controller/vpn_controller.h"

#include "core/devlog.h"
#include "core/json_read.h"
#include "core/navigation.h"
#include "core/notifications.h"
#include "core/store.h"

namespace {

// Success and failure look alike except for the colour.
void showReportMessage(const QString &message, bool success)
{
    PlainMessage plain;
    plain.title = QStringLiteral("Server Report");
    plain.message = message;
    plain.color = success ? Notifications::successColor() : Notifications::errorColor();
    plain.atBottom = true;
    plain.margin = 16;
    navigator().showPlainMessage(plain);
}

// The strings go through toStd because the JSON type does not take a QString. An empty note is
// sent as an empty string, not left out.
Json reportBody(const QString &issue, int serverId, int subServerId, const QString &note)
{
    Json body = Json::object();
    body["issue"] = toStd(issue);
    body["server_id"] = serverId;
    body["sub_server_id"] = subServerId;
    body["note"] = toStd(note);
    return body;
}

} // namespace

void Vpncontroller::setIsSendingReport(bool sending)
{
    if (m_isSendingReport == sending)
        return;
    m_isSendingReport = sending;
    emit isSendingReportChanged();
}

// Sends one report and tells the user how it went; the result is true only when the service
// confirms it. The texts are taken by value, since the coroutine still needs them after its first
// wait, when the caller's own may be gone.
QCoro::Task<bool> Vpncontroller::sendServerReport(QString issue, QString note, int serverId, int subServerId)
{
    setIsSendingReport(true);
    co_await m_store.open();
    const HttpResponse response = co_await m_api.reportGenerate(reportBody(issue, serverId, subServerId, note));
    // Stays empty as long as the reply is usable. The chain below stops at the first problem and
    // fills reply on the way, so past the error branch it holds a JSON object.
    QString error;
    std::optional<Json> reply;
    if (!response.received)
        error = response.errorDescription();
    else if (!(reply = parseJson(response.body)))
        error = QStringLiteral("FormatException: the reply is not JSON");
    else if (!reply->is_object())
        error = QStringLiteral("TypeError: the reply is not a JSON object");
    if (!error.isEmpty()) {
        setIsSendingReport(false);
        devlog::write(QStringLiteral("Error sending server report: ") + error);
        showReportMessage(QStringLiteral("Error sending server report"), false);
        co_return false;
    }
    setIsSendingReport(false);
    const Json &status = jsonread::member(*reply, "status");
    // Only a boolean true counts as sent; a missing status, a 1 or a "true" is reported as failed.
    // The HTTP status is not consulted.
    if (status.is_boolean() && status.get<bool>()) {
        devlog::write(QStringLiteral("Server report sent successfully"));
        showReportMessage(QStringLiteral("Server report sent successfully"), true);
        co_return true;
    }
    devlog::write(QStringLiteral("Failed to send server report: ") + response.summary());
    showReportMessage(QStringLiteral("Failed to send server report"), false);
    co_return false;
}
