#pragma once

#include "core/notifications.h"

#include <QString>

// Every text the controllers show the user is built here, with its title
// and kind; the reasons behind a failure go to the log, where they differ.
struct UserMessage {
    MessageKind kind = MessageKind::error;
    QString title;
    QString text;
};

namespace usermessage {

// The account forms.
UserMessage emailAndPasswordRequired();
UserMessage allFieldsRequired();
// An e-mail address that cannot be one ("not-an-email").
UserMessage invalidEmail();
// A sign-in, sign-up or reset that got no answer it could use: a plain
// sentence of what to do, chosen by the failure's kind (no answer in time,
// an answer that is not the service's, no answer at all). The failure's own
// description is for the log.
UserMessage requestFailed(const QString &description);
// This computer's identifier, which a sign-in sends, cannot be read.
UserMessage machineUnreadable();
// A failure under the title "Error": the service's words or a reply's fault.
UserMessage error(const QString &text);
UserMessage success(const QString &text);
UserMessage loggedIn();
UserMessage emailTaken();
UserMessage resetLinkSent();
UserMessage resetLinkFailed();
UserMessage userDeleted();
UserMessage deleteFailed();
UserMessage feedbackSent();
UserMessage feedbackFailed();

// The connection.
UserMessage wireguardMissing();
// A connect that failed: what to do, in a sentence; the reason is logged.
UserMessage serverGaveNoTunnel();
// Why the tunnel service did not raise the tunnel, one message per kind of
// refusal; the connection picks one by the service's answer.
UserMessage tunnelServiceNotRunning();
UserMessage anotherUserConnected();
UserMessage tunnelNotAllowed();
UserMessage tunnelNotRaised();
UserMessage killSwitchNotHolding();
UserMessage hostNotResponding();
UserMessage credentialsMissing();
UserMessage connectFailed(const QString &reason);
UserMessage disconnectFailed(const QString &reason);
// A location change behind the kill switch that cannot reach the next place.
UserMessage changeUnreachable(const QString &wanted, const QString &current);

// Apps outside the VPN: the list could not be changed (polkit's no, or no
// service to keep it).
UserMessage outsideAppsNotAllowed();
UserMessage outsideAppsNotChanged();

// The server report (shown as a plain message at the bottom).
UserMessage reportSent();
UserMessage reportRefused();
UserMessage reportError();

// Shows the message as a notification.
void show(const UserMessage &message);

} // namespace usermessage
