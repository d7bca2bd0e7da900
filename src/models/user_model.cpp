/*
 * Reads the signed-in user's account from JSON and writes it back. Dates pass through
 * optionalDate() on the way in and dateJson() on the way out, and a date that is absent or
 * unreadable becomes an empty optional instead of an error.
 */
#include "models/user_model.h"

#include "core/json_read.h"

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

namespace {

std::optional<QDateTime> optionalDate(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return parseIsoDateTime(jsonread::textForm(value));
}

Json dateJson(const QDateTime &at)
{
    return toStd(at.toString(Qt::ISODateWithMs));
}

} // namespace

User User::fromJson(const Json &json)
{
    using namespace jsonread;
    User user;
    user.id = jsonread::id(member(json, "id"));
    user.name = text(member(json, "name"));
    user.slug = text(member(json, "slug"));
    user.email = text(member(json, "email"));
    user.emailVerifiedAt = optionalDate(member(json, "email_verified_at"));
    const Json &role = member(json, "role");
    if (!role.is_null())
        user.role = textForm(role);
    // Without a readable date the account gets the time of this read, so two reads of the same
    // JSON can compare as unequal.
    user.createdAt = optionalDate(member(json, "created_at")).value_or(QDateTime::currentDateTime());
    return user;
}

Json User::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["name"] = toStd(name);
    json["slug"] = toStd(slug);
    json["email"] = toStd(email);
    json["email_verified_at"] = emailVerifiedAt ? dateJson(*emailVerifiedAt) : Json();
    json["role"] = role ? Json(toStd(*role)) : Json();
    json["created_at"] = dateJson(createdAt);
    return json;
}

UserProfileResponse UserProfileResponse::fromJson(const Json &json)
{
    UserProfileResponse response;
    const Json &status = jsonread::member(json, "status");
    // Only a JSON true counts; 1 or "true" read as false, and the type check comes first so that
    // get<bool>() never meets another type.
    response.status = status.is_boolean() && status.get<bool>();
    const Json &user = jsonread::member(json, "user");
    if (user.is_object()) {
        response.user = User::fromJson(user);
    } else {
        // A default QDateTime is invalid and would be written as an empty text, so the placeholder
        // gets the current time.
        response.user.createdAt = QDateTime::currentDateTime();
    }
    return response;
}

Json UserProfileResponse::toJson() const
{
    Json json = Json::object();
    json["status"] = status;
    json["user"] = user.toJson();
    return json;
}
