/*
 * Fetches the user's profile through ServiceApi and holds the parsed answer in m_userProfile. Both
 * fetches open the store first and publish through setUserProfile, so listeners learn of a change
 * from one signal. getProfile only logs its failures, while getUserData hands the reason back to
 * its caller.
 */
#include "controller/account_profile.h"

#include "api/service_api.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"

namespace {

// The profile as the log shows it: the account's number, role and dates, not
// who the person is.
Json withoutPersonalData(Json record)
{
    // The record is a by-value copy, so masking it leaves the stored profile whole.
    if (Json *user = record.contains("user") ? &record["user"] : nullptr; user && user->is_object()) {
        for (const char *personal : {"name", "slug", "email"}) {
            // contains() comes first because operator[] on a non-const Json would add a missing
            // key. Null fields stay null, so the log still shows that they were empty.
            if (user->contains(personal) && !(*user)[personal].is_null())
                (*user)[personal] = "[personal]";
        }
    }
    return record;
}

} // namespace

void AccountProfile::setUserProfile(std::optional<UserProfileResponse> profile)
{
    assignAndNotify(m_userProfile, std::move(profile), this, &AccountProfile::userProfileChanged);
}

QCoro::Task<void> AccountProfile::getProfile()
{
    co_await m_store.open();
    // Without a stored token no request is sent, and the profile already held stays.
    if (m_store.read(QString(keys::token)).is_null())
        co_return;
    const HttpResponse response = co_await m_api.user(true);
    if (!response.received) {
        devlog::warn(lcAccount(), QStringLiteral("Error getting profile: ") + response.errorDescription());
        co_return;
    }
    devlog::write(lcAccount(), QStringLiteral("Status Code: ") + QString::number(response.status));
    if (response.status != 200) {
        devlog::warn(lcAccount(), QStringLiteral("Failed to fetch profile, status code: ") + QString::number(response.status));
        co_return;
    }
    const std::optional<Json> body = parseJson(response.body);
    if (!body || !body->is_object()) {
        devlog::warn(lcAccount(), QStringLiteral("Error getting profile: FormatException: the reply is not a JSON object"));
        co_return;
    }
    setUserProfile(UserProfileResponse::fromJson(*body));
    devlog::write(lcAccount(), QStringLiteral("Profile fetched successfully: ") + QString::fromStdString(withoutPersonalData(m_userProfile->toJson()).dump()));
}

QCoro::Task<Result<>> AccountProfile::getUserData()
{
    co_await m_store.open();
    const HttpResponse response = co_await m_api.user(false);
    const Result<Json> body = response.json(QStringLiteral("FormatException: the reply is not JSON"));
    if (!body)
        co_return failure(body.error());
    // Null is let through to the status test below instead of being reported as a malformed
    // answer.
    if (!body->is_object() && !body->is_null())
        co_return failure(QStringLiteral("TypeError: the reply is not a JSON object"));
    // Only a boolean status can pass: a missing one, or a value such as 1 or "true", ends as
    // success with the held profile unchanged.
    if (!jsonread::flag(jsonread::member(*body, "status")) || !jsonread::member(*body, "status").is_boolean()) {
        devlog::write(lcAccount(), QStringLiteral("no user data"));
        co_return success();
    }
    setUserProfile(UserProfileResponse::fromJson(*body));
    co_return success();
}
