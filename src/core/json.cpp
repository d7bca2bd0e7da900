#include "core/json.h"

namespace {

// Whether the brackets nest no deeper than the limit, strings aside. Read
// before the parser, which builds deep values without limit.
bool nestsWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

std::optional<Json> parseJsonText(std::string_view text)
{
    // The parser takes a NUL byte for the end of the text and would read
    // what comes before it as the whole answer. JSON has no place for one.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (!nestsWithin(text, kMaxJsonDepth))
        return std::nullopt;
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
