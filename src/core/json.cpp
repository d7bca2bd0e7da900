#include "core/json.h"

std::optional<Json> parseJsonText(std::string_view text)
{
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parseJson(const QByteArray &bytes)
{
    return parseJsonText(std::string_view(bytes.constData(), size_t(bytes.size())));
}

std::optional<Json> parseJson(const QString &text)
{
    return parseJson(text.toUtf8());
}

std::string dumpJsonText(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpJson(const Json &value)
{
    return fromStd(dumpJsonText(value));
}
