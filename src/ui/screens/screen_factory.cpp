/*
 * Maps a screen name to a newly built widget through a chain of exact comparisons. The controllers
 * are looked up in the registry on each call and passed on as references, so they have to outlive
 * a screen that keeps one, as LegalDocumentScreen does. No screen gets a parent here, so the
 * caller must take ownership of the result.
 */
#include "ui/screens/screen_factory.h"

#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/controller_registry.h"
#include "ui/screens/apps_outside_vpn_screen.h"
#include "ui/screens/bottomnav.h"
#include "ui/screens/feedback_screen.h"
#include "ui/screens/forget.h"
#include "ui/screens/legal_document_screen.h"
#include "ui/screens/login.h"
#include "ui/screens/serverreport.h"
#include "ui/screens/signup.h"
#include "ui/screens/splash.h"
#include "ui/screens/user_consent_screen.h"

QWidget *createScreen(const QString &name)
{
    auto &registry = ControllerRegistry::instance();
    Vpncontroller *vpn = registry.find<Vpncontroller>();
    AuthController *auth = registry.find<AuthController>();
    // Both controllers are required whatever the name: "Login" needs just the second one, yet it
    // is refused when the first is absent.
    if (!vpn || !auth)
        return nullptr; // start-up registers both before the first screen

    if (name == QLatin1String("Splash"))
        return new Splash(*vpn);
    if (name == QLatin1String("UserConsentScreen"))
        return new UserConsentScreen(vpn->store());
    if (name == QLatin1String("Login"))
        return new Login(*auth);
    if (name == QLatin1String("Signup"))
        return new Signup(*auth);
    if (name == QLatin1String("Forget"))
        return new Forget(*auth);
    if (name == QLatin1String("Bottomnav"))
        return new Bottomnav(*vpn, *auth);
    if (name == QLatin1String("Serverreport"))
        return new Serverreport(*vpn);
    if (name == QLatin1String("FeedbackScreen"))
        return new FeedbackScreen(*auth);
    if (name == QLatin1String("PrivacyPolicyScreen"))
        return new PrivacyPolicyScreen(*vpn);
    if (name == QLatin1String("AppsOutsideVpnScreen"))
        return new AppsOutsideVpnScreen(vpn->store());
    if (name == QLatin1String("TermsOfServiceScreen"))
        return new TermsOfServiceScreen(*vpn);
    // Matching is case-sensitive, so "login" ends up here and the caller has to handle nullptr.
    return nullptr;
}
