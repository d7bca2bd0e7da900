/*
 * Builds each endpoint address by plain joining, with no separator added: a base ending in "/v1"
 * would give "/v1login". The base is asked for again on every call, so nothing is cached here.
 */
#pragma once

#include "core/build_settings.h"

#include <QString>

// Endpoint addresses of the service API: the base URL (ending in "/v1/")
// followed directly by the endpoint's path.
inline QString LOGIN_URL() { return settings::serviceBaseUrl() + QStringLiteral("login"); }
inline QString SIGN_UP_URL() { return settings::serviceBaseUrl() + QStringLiteral("signup"); }
inline QString FORGOT_PASSWORD_URL() { return settings::serviceBaseUrl() + QStringLiteral("forgot-password"); }
inline QString USER_URL() { return settings::serviceBaseUrl() + QStringLiteral("user"); }
inline QString Delete_User() { return settings::serviceBaseUrl() + QStringLiteral("user/delete"); }
// The query is already part of this address, so a further parameter has to be joined with '&', not
// with a second '?'.
inline QString GET_SERVERS() { return settings::serviceBaseUrl() + QStringLiteral("servers?platform=windows"); }
inline QString OPTIONS_URL() { return settings::serviceBaseUrl() + QStringLiteral("options"); }
inline QString REPORT_GENERATE() { return settings::serviceBaseUrl() + QStringLiteral("report/generate"); }
inline QString FEEDBACK_URL() { return settings::serviceBaseUrl() + QStringLiteral("feedback/store"); }
