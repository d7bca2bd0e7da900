// Vpncontroller: the signed-in user's profile.
#include "controller/vpn_controller.h"

#include "core/devlog.h"
#include "core/json_read.h"
#include "core/store.h"
#include "core/store_keys.h"

// An empty optional clears the profile. An equal one is dropped without a signal, so fetching the
// same data again does not disturb the views.
void Vpncontroller::setUserProfile(std::optional<UserProfileResponse> profile)
{
    if (m_userProfile == profile)
        return;
    m_userProfile = std::move(profile);
    emit userProfileChanged();
}

// Refreshes the profile for a signed-in user. Failures are only logged, and the profile held
// before them stays.
QCoro::Task<void> Vpncontroller::getProfile()
{
    co_await m_store.open();
    // No stored token means nobody is signed in, so no request is made. The store has to be open
    // for this read.
    if (m_store.read(QString(keys::token)).is_null())
        co_return;
    const HttpResponse response = co_await m_api.user(true);
    if (!response.received) {
        devlog::write(QStringLiteral("Error getting profile: ") + response.errorDescription());
        co_return;
    }
    devlog::write(QStringLiteral("Status Code: ") + QString::number(response.status));
    if (response.status != 200) {
        devlog::write(QStringLiteral("Failed to fetch profile, status code: ") + QString::number(response.status));
        co_return;
    }
    const std::optional<Json> body = parseJson(response.body);
    if (!body || !body->is_object()) {
        devlog::write(QStringLiteral("Error getting profile: FormatException: the reply is not a JSON object"));
        co_return;
    }
    setUserProfile(UserProfileResponse::fromJson(*body));
    devlog::write(QStringLiteral("Profile fetched successfully: ") + QString::fromStdString(m_userProfile->toJson().dump()));
}

// The result is an error text, or nullopt when there is none to report. Nullopt does not prove
// that a profile was set: a reply without a true status gives it too. The HTTP status is not
// looked at; the body decides.
QCoro::Task<std::optional<QString>> Vpncontroller::getUserData()
{
    co_await m_store.open();
    const HttpResponse response = co_await m_api.user(false);
    if (!response.received)
        co_return response.errorDescription();
    const std::optional<Json> body = parseJson(response.body);
    if (!body)
        co_return QStringLiteral("FormatException: the reply is not JSON");
    // A JSON null is let through, to be sorted out by the status test below and not reported as an
    // error.
    if (!body->is_object() && !body->is_null())
        co_return QStringLiteral("TypeError: the reply is not a JSON object");
    // The status must be a real boolean true; a 1 or a "true" in its place counts as no user data.
    if (!jsonread::flag(jsonread::member(*body, "status")) || !jsonread::member(*body, "status").is_boolean()) {
        devlog::write(QStringLiteral("no user data"));
        co_return std::nullopt;
    }
    setUserProfile(UserProfileResponse::fromJson(*body));
    co_return std::nullopt;
}
