/*
 * Builds the messages the user sees, each with a kind, a title and a text, and passes them to the
 * snack bar. Most are fixed texts; requestFailed and tunnelNotRaised instead choose one by looking
 * for known words in an error description. Those words must match what the code reporting the
 * error writes, or the user gets the general text. The builders have no side effects: nothing
 * appears until the result is shown.
 */
#include "controller/user_messages.h"

namespace usermessage {

namespace {
// Sets the error kind whatever the title, so success messages are built without it.
UserMessage titled(const QString &title, const QString &text)
{
    return {MessageKind::error, title, text};
}
// These are set up during static initialisation, so the functions that use them must not be called
// from another file's static initialisers, which might run first.
const QString kError = QStringLiteral("Error");
const QString kConnectionError = QStringLiteral("Connection Error");
const QString kServerReport = QStringLiteral("Server Report");
} // namespace

UserMessage emailAndPasswordRequired() { return error(QStringLiteral("Email and password are required")); }
UserMessage allFieldsRequired() { return error(QStringLiteral("All fields are required")); }
// Chooses by how the description begins, with case mattering: "FormatException: the reply is not
// JSON" gives the text about an unreadable answer. The description itself is not shown to the
// user.
UserMessage requestFailed(const QString &description)
{
    if (description.startsWith(QLatin1String("TimeoutException")))
        return error(QStringLiteral("The Brontavia service did not answer in time. Check your internet connection "
                                    "and try again."));
    if (description.startsWith(QLatin1String("FormatException")) || description.startsWith(QLatin1String("TypeError")))
        return error(QStringLiteral("The Brontavia service sent an answer this app cannot read. Try again later."));
    // Whatever matched neither test lands here, an empty description included.
    return error(QStringLiteral("The Brontavia service cannot be reached. Check your internet connection and try "
                                "again."));
}
UserMessage machineUnreadable()
{
    return error(QStringLiteral("This computer's identifier cannot be read, so it cannot sign in. The log says "
                                "why."));
}
UserMessage error(const QString &text) { return titled(kError, text); }
UserMessage success(const QString &text) { return {MessageKind::success, QStringLiteral("Success"), text}; }
UserMessage loggedIn() { return success(QStringLiteral("Logged in successfully")); }
UserMessage emailTaken() { return error(QStringLiteral("The email is already taken")); }
UserMessage resetLinkSent() { return success(QStringLiteral("Password reset link sent successfully")); }
UserMessage resetLinkFailed() { return error(QStringLiteral("Failed to send password reset link")); }
UserMessage userDeleted() { return success(QStringLiteral("User deleted successfully")); }
UserMessage deleteFailed() { return error(QStringLiteral("Failed to delete user")); }
UserMessage feedbackSent() { return success(QStringLiteral("Feedback submitted successfully")); }
UserMessage feedbackFailed() { return error(QStringLiteral("Failed to send feedback")); }

UserMessage wireguardMissing()
{
    return titled(QStringLiteral("WireGuard for Windows is missing"),
                  QStringLiteral("Brontavia VPN connects through WireGuard for Windows. Install it "
                                 "from wireguard.com/install, then connect again."));
}
UserMessage killSwitchNotHolding()
{
    return titled(QStringLiteral("Kill Switch is not holding"),
                  QStringLiteral("Its rules were removed and could not be put back, so traffic may leave outside "
                                 "the VPN. Turn the Kill Switch off and on again, or connect again."));
}
UserMessage serverGaveNoTunnel()
{
    return titled(kConnectionError, QStringLiteral("The server did not set up your connection. Try again, or choose "
                                                   "another location."));
}

// Looks for known phrases anywhere in the reason, with case mattering, and the first match
// decides. The tests run from the most specific to the broadest, because one reason can contain
// several phrases. The reason itself is not shown.
UserMessage tunnelNotRaised(const QString &reason)
{
    // Must stay ahead of the test for "refused": a reason like "tunnel service is not running:
    // connection refused" contains both, and the user needs to hear about the service, not about
    // permissions.
    if (reason.contains(QLatin1String("tunnel service is not running"))) {
#ifdef Q_OS_WIN
        // The remedy depends on the platform: the installer on Windows, a systemd command
        // elsewhere.
        return titled(kConnectionError, QStringLiteral("The Brontavia tunnel service is not running. Install Brontavia "
                                                       "VPN with its installer, then connect again."));
#else
        return titled(kConnectionError,
                      QStringLiteral("The Brontavia tunnel service is not running. An administrator can start it with "
                                     "\"systemctl enable --now brontavia-tunnel.socket\", or reinstall Brontavia VPN; "
                                     "then connect again."));
#endif
    }
    // Also ahead of "refused", so that a refusal caused by another user's tunnel says who has to
    // disconnect.
    if (reason.contains(QLatin1String("raised by another user")))
        return titled(kConnectionError, QStringLiteral("Another user of this computer is connected through Brontavia. "
                                                       "They, or an administrator, must disconnect first."));
    // Cut short on purpose of matching both spellings, "authorised" and "authorized".
    if (reason.contains(QLatin1String("refused")) || reason.contains(QLatin1String("not authori")))
        return titled(kConnectionError, QStringLiteral("This computer did not allow Brontavia to raise the tunnel. "
                                                       "Check that Brontavia VPN is installed and that you may connect, "
                                                       "then try again."));
    // A reason that matches none of the phrases points the user to the log, since the text cannot
    // say what went wrong.
    return titled(kConnectionError, QStringLiteral("The tunnel could not be raised on this computer. Try again; if "
                                                   "it keeps failing, send a report with the log."));
}

UserMessage hostNotResponding() { return titled(kConnectionError, QStringLiteral("Failed to connect: server is not responding!")); }
UserMessage credentialsMissing() { return titled(kConnectionError, QStringLiteral("Username or password is missing")); }
// Unlike tunnelNotRaised, this puts the reason into the text unchanged, so the caller should pass
// something a user can read.
UserMessage connectFailed(const QString &reason) { return titled(kConnectionError, QStringLiteral("Failed to connect: ") + reason); }
UserMessage disconnectFailed(const QString &reason)
{
    return titled(QStringLiteral("Disconnection Error"), QStringLiteral("Error while disconnecting: ") + reason);
}

UserMessage changeUnreachable(const QString &wanted, const QString &current)
{
    // Both names go in with a single arg call, which replaces the markers in one pass; with two
    // chained calls, a "%2" inside the first name would be replaced as well.
    return titled(kConnectionError, QStringLiteral("Could not reach %1; still connected to %2").arg(wanted, current));
}

// Built directly because titled would mark it as an error; it shares its title with the two
// failures below.
UserMessage reportSent() { return {MessageKind::success, kServerReport, QStringLiteral("Server report sent successfully")}; }
UserMessage reportRefused() { return titled(kServerReport, QStringLiteral("Failed to send server report")); }
UserMessage reportError() { return titled(kServerReport, QStringLiteral("Error sending server report")); }

void show(const UserMessage &message)
{
    showCustomSnackBar(message.kind, message.title, message.text);
}

} // namespace usermessage
