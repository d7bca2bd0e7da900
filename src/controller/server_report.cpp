/*
 * Sends a user's report about a server to the service and shows how it went. sendServerReport
 * builds the JSON body, waits for the store and then the service, and sorts the outcome into
 * three: unreadable reply, refusal or success. It works from its arguments, not from the ids kept
 * in the members, and m_isSendingReport is true from its start until the reply has been checked.
 */
#include "controller/server_report.h"

#include "api/service_api.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/observable.h"
#include "core/navigation.h"
#include "core/notifications.h"
#include "core/store.h"
#include "core/user_messages.h"

namespace {

// Goes through the navigator to place the message at the bottom, rather than through
// usermessage::show.
void showReportMessage(const UserMessage &message)
{
    PlainMessage plain;
    plain.title = message.title;
    plain.message = message.text;
    plain.kind = message.kind;
    plain.place = MessagePlace::bottom;
    navigator().showPlainMessage(plain);
}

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

void ServerReport::setIsSendingReport(bool sending)
{
    assignAndNotify(m_isSendingReport, sending, this, &ServerReport::isSendingReportChanged);
}

void ServerReport::setReportServerId(int id)
{
    assignAndNotify(m_reportServerId, id, this, &ServerReport::reportServerIdChanged);
}

void ServerReport::setReportSubServerId(int id)
{
    assignAndNotify(m_reportSubServerId, id, this, &ServerReport::reportSubServerIdChanged);
}

// The texts are taken by value because the coroutine may outlive the caller's strings while it
// waits.
QCoro::Task<bool> ServerReport::sendServerReport(QString issue, QString note, int serverId, int subServerId)
{
    setIsSendingReport(true);
    co_await m_store.open();
    const HttpResponse response = co_await m_api.reportGenerate(reportBody(issue, serverId, subServerId, note));
    Result<Json> reply = response.json(QStringLiteral("FormatException: the reply is not JSON"));
    // Valid JSON such as a list or a number is turned into a failure too, so that the lookup of
    // "status" below works on an object.
    if (reply && !reply->is_object())
        reply = failure(QStringLiteral("TypeError: the reply is not a JSON object"));
    if (!reply) {
        // Cleared on this path as well, before the message appears, so the flag does not stay set
        // after a failure.
        setIsSendingReport(false);
        devlog::warn(lcCatalogue(), QStringLiteral("Error sending server report: ") + reply.error());
        showReportMessage(usermessage::reportError());
        co_return false;
    }
    setIsSendingReport(false);
    const Json &status = jsonread::member(*reply, "status");
    // Only the boolean true counts as accepted. A missing status, the number 1 or the text "true"
    // all lead to the refusal below.
    if (status.is_boolean() && status.get<bool>()) {
        devlog::write(lcCatalogue(), QStringLiteral("Server report sent successfully"));
        showReportMessage(usermessage::reportSent());
        co_return true;
    }
    devlog::warn(lcCatalogue(), QStringLiteral("Failed to send server report: ") + response.summary());
    showReportMessage(usermessage::reportRefused());
    co_return false;
}
