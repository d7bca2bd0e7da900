#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// The signed-in user's account as the service's `user` endpoint gives it.
struct User {
    std::int64_t id = 0;
    QString name;
    QString slug;
    QString email;
    std::optional<QDateTime> emailVerifiedAt;
    std::optional<QString> role;
    QDateTime createdAt;

    static User fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const User &) const = default;
};

struct UserProfileResponse {
    bool status = false;
    User user;

    // A missing or non-object `user` reads as a placeholder account.
    static UserProfileResponse fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const UserProfileResponse &) const = default;
};

// ISO-8601 date-time (with or without fraction and zone); nothing when the
// text is not one.
std::optional<QDateTime> parseIsoDateTime(const QString &text);
