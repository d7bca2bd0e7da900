/*
 * Turns each outcome the user must hear about into a UserMessage with a kind, a title and a
 * translated text. The builders only return a value: they show nothing and log nothing, and show
 * is the one step that passes a finished message to the notification. Failures get their kind from
 * titled, either directly or through error, which adds the common title; successes go through
 * success or fill the struct themselves. Translation happens while a message is being built, so
 * one that is kept stays in the language of that moment.
 */
#include "core/user_messages.h"

#include <QCoreApplication>

// The texts below are in the user's language; the ones they are compared
// with (a failure's description) are the log's, in English.
class UserMessageTexts
{
    // Gives the class a static tr, which the free functions below lack. The class name is the
    // translation context, so renaming the class cuts every text here off from its existing
    // translations.
    Q_DECLARE_TR_FUNCTIONS(UserMessageTexts)
};

namespace usermessage {

namespace {
// The kind is fixed to error here, whatever the title says. A success with its own title has to
// fill the struct itself, as reportSent does.
UserMessage titled(const QString &title, const QString &text)
{
    return {MessageKind::error, title, text};
}

// The shared titles are functions, not constants, so that tr runs at each use. A static string
// would be built before main, when no translator is installed, and would stay in English.
QString errorTitle() { return UserMessageTexts::tr("Error"); }
QString connectionError() { return UserMessageTexts::tr("Connection Error"); }
QString serverReport() { return UserMessageTexts::tr("Server Report"); }
} // namespace

UserMessage emailAndPasswordRequired() { return error(UserMessageTexts::tr("Email and password are required")); }
UserMessage allFieldsRequired() { return error(UserMessageTexts::tr("All fields are required")); }
UserMessage invalidEmail() { return error(UserMessageTexts::tr("Enter a valid email address")); }
// Only the start of the description is compared, with case, and the description itself never
// reaches the user. For example, "TimeoutException: 15 s" gives the first text, while "Request:
// TimeoutException" falls through to the last.
UserMessage requestFailed(const QString &description)
{
    if (description.startsWith(QLatin1String("TimeoutException")))
        return error(UserMessageTexts::tr("The Brontavia service did not answer in time. Check your internet connection "
                                    "and try again."));
    // Both prefixes mean that an answer came but could not be used, so the advice is to wait, not
    // to check the connection.
    if (description.startsWith(QLatin1String("FormatException")) || description.startsWith(QLatin1String("TypeError")))
        return error(UserMessageTexts::tr("The Brontavia service sent an answer this app cannot read. Try again later."));
    // The default for every other description, an empty one included.
    return error(UserMessageTexts::tr("The Brontavia service cannot be reached. Check your internet connection and try "
                                "again."));
}
UserMessage machineUnreadable()
{
    // The text sends the user to the log, but nothing is logged here: the caller has to write the
    // cause there.
    return error(UserMessageTexts::tr("This computer's identifier cannot be read, so it cannot sign in. The log says "
                                "why."));
}
// The text is shown as given. It may come from outside this file, so a caller that wants it
// translated does that first.
UserMessage error(const QString &text) { return titled(errorTitle(), text); }
UserMessage success(const QString &text) { return {MessageKind::success, UserMessageTexts::tr("Success"), text}; }
UserMessage loggedIn() { return success(UserMessageTexts::tr("Logged in successfully")); }
UserMessage emailTaken() { return error(UserMessageTexts::tr("The email is already taken")); }
UserMessage resetLinkSent() { return success(UserMessageTexts::tr("Password reset link sent successfully")); }
UserMessage resetLinkFailed() { return error(UserMessageTexts::tr("Failed to send password reset link")); }
UserMessage userDeleted() { return success(UserMessageTexts::tr("User deleted successfully")); }
UserMessage deleteFailed() { return error(UserMessageTexts::tr("Failed to delete user")); }
UserMessage feedbackSent() { return success(UserMessageTexts::tr("Feedback submitted successfully")); }
UserMessage feedbackFailed() { return error(UserMessageTexts::tr("Failed to send feedback")); }

UserMessage wireguardMissing()
{
    return titled(UserMessageTexts::tr("WireGuard for Windows is missing"),
                  UserMessageTexts::tr("Brontavia VPN connects through WireGuard for Windows. Install it "
                                 "from wireguard.com/install, then connect again."));
}
UserMessage killSwitchNotHolding()
{
    // Unlike the connection failures below, this has its own title: the matter is traffic leaving
    // the VPN, not a connect that failed.
    return titled(UserMessageTexts::tr("Kill Switch is not holding"),
                  UserMessageTexts::tr("Its rules were removed and could not be put back, so traffic may leave outside "
                                 "the VPN. Turn the Kill Switch off and on again, or connect again."));
}
UserMessage serverGaveNoTunnel()
{
    return titled(connectionError(), UserMessageTexts::tr("The server did not set up your connection. Try again, or choose "
                                                   "another location."));
}

UserMessage tunnelServiceNotRunning()
{
#ifdef Q_OS_WIN
        // The platform is chosen when compiling, so a build carries one of the two remedies.
        return titled(connectionError(), UserMessageTexts::tr("The Brontavia tunnel service is not running. Install Brontavia "
                                                       "VPN with its installer, then connect again."));
#else
        // The unit's name is part of the source text, so renaming the unit means changing this
        // string and its translations too.
        return titled(connectionError(),
                      UserMessageTexts::tr("The Brontavia tunnel service is not running. An administrator can start it with "
                                     "\"systemctl enable --now brontavia-tunnel.socket\", or reinstall Brontavia VPN; "
                                     "then connect again."));
#endif
}

UserMessage anotherUserConnected()
{
    return titled(connectionError(), UserMessageTexts::tr("Another user of this computer is connected through Brontavia. "
                                                   "They, or an administrator, must disconnect first."));
}

UserMessage outsideAppsNotAllowed()
{
    return titled(UserMessageTexts::tr("Error"),
                  UserMessageTexts::tr("This computer did not allow Brontavia to change the apps outside the VPN."));
}

UserMessage outsideAppsNotChanged()
{
    return titled(UserMessageTexts::tr("Error"),
                  UserMessageTexts::tr("The apps outside the VPN could not be changed. Check that Brontavia VPN is "
                                       "installed, then try again."));
}

UserMessage tunnelNotAllowed()
{
    return titled(connectionError(), UserMessageTexts::tr("This computer did not allow Brontavia to raise the tunnel. "
                                                   "Check that Brontavia VPN is installed and that you may connect, "
                                                   "then try again."));
}

UserMessage tunnelNotRaised()
{
    // No reason is passed in, so the message points to the log for it.
    return titled(connectionError(), UserMessageTexts::tr("The tunnel could not be raised on this computer. Try again; if "
                                                   "it keeps failing, send a report with the log."));
}

UserMessage hostNotResponding() { return titled(connectionError(), UserMessageTexts::tr("Failed to connect: server is not responding!")); }
UserMessage credentialsMissing() { return titled(connectionError(), UserMessageTexts::tr("Username or password is missing")); }
// The reason goes in after the translation, so a translation may place %1 anywhere in its
// sentence.
UserMessage connectFailed(const QString &reason) { return titled(connectionError(), UserMessageTexts::tr("Failed to connect: %1").arg(reason)); }
UserMessage disconnectFailed(const QString &reason)
{
    return titled(UserMessageTexts::tr("Disconnection Error"), UserMessageTexts::tr("Error while disconnecting: %1").arg(reason));
}

UserMessage changeUnreachable(const QString &wanted, const QString &current)
{
    // One arg call with both names fills the two places in a single pass. With chained calls, a
    // wanted name containing "%2" would have that part replaced by the current location.
    return titled(connectionError(), UserMessageTexts::tr("Could not reach %1; still connected to %2").arg(wanted, current));
}

// Built without titled, which would mark it as an error; the two failures below share its title
// but go through titled.
UserMessage reportSent() { return {MessageKind::success, serverReport(), UserMessageTexts::tr("Server report sent successfully")}; }
UserMessage reportRefused() { return titled(serverReport(), UserMessageTexts::tr("Failed to send server report")); }
UserMessage reportError() { return titled(serverReport(), UserMessageTexts::tr("Error sending server report")); }

void show(const UserMessage &message)
{
    showCustomSnackBar(message.kind, message.title, message.text);
}

} // namespace usermessage
