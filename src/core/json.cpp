#include "core/json.h"

std::optional<Json> parseJson(const QByteArray &bytes)
{
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parseJson(const QString &text)
{
    return parseJson(text.toUtf8());
}

QString dumpJson(const Json &value)
{
    return fromStd(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}
