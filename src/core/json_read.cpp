/*
 * Reads loosely typed JSON values as texts, numbers and booleans, giving a fallback such as 0 or
 * false where a value does not fit. The numeric readers take real JSON numbers directly and go
 * through textForm() for numbers sent as text. member() hands back a shared null for an absent
 * key, so its result can go straight into a reader.
 */
#include "core/json_read.h"

#include <cmath>
#include <limits>

namespace jsonread {
namespace {
// Static, so that member() can return a reference that outlives the call.
const Json &nullJson()
{
    static const Json value;
    return value;
}

std::int64_t truncate(double d)
{
    if (!std::isfinite(d))
        return 0;
    const double t = std::trunc(d);
    // Casting a double outside the 64-bit range is undefined. The upper bound is 2^63, itself one
    // too large, so it is excluded; -2^63 fits and is kept. So 3.9 gives 3, -3.9 gives -3 and 1e19
    // gives 0.
    if (t >= 9.2233720368547758e18 || t < -9.2233720368547758e18)
        return 0;
    return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> integerValue(const Json &v)
{
    if (v.is_number_integer()) {
        // is_number_integer() is true for unsigned values too, so those are range-checked here
        // before the signed read.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return std::nullopt;
            return std::int64_t(u);
        }
        return v.get<std::int64_t>();
    }
    return std::nullopt;
}
} // namespace

QString textForm(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::string:
        return fromStd(v.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return dumpJson(v);
    }
}

std::optional<std::int64_t> parseWholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return std::int64_t(n);
}

QString text(const Json &v) { return textForm(v); }

std::int64_t id(const Json &v)
{
    if (auto i = integerValue(v))
        return *i;
    if (v.is_null())
        return 0;
    // Floats also land here in text form: 12.0 becomes "12.0", which is no whole number, so the id
    // is 0, while number() would give 12.
    return parseWholeNumber(textForm(v)).value_or(0);
}

std::int64_t number(const Json &v)
{
    if (auto i = integerValue(v))
        return *i;
    if (v.is_number_float())
        return truncate(v.get<double>());
    if (v.is_string())
        return parseWholeNumber(textForm(v)).value_or(0);
    return 0;
}

double real(const Json &v)
{
    if (v.is_number_float())
        return v.get<double>();
    if (v.is_number_unsigned())
        return double(v.get<std::uint64_t>());
    if (v.is_number_integer())
        return double(v.get<std::int64_t>());
    if (v.is_string()) {
        bool ok = false;
        const double d = textForm(v).trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }
    return 0.0;
}

// Texts must match exactly: "TRUE" is false here but true in switchValue(), which ignores case for
// that word.
bool flag(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() == 1.0;
    if (v.is_string()) {
        const auto &s = v.get_ref<const std::string &>();
        return s == "1" || s == "true";
    }
    return false;
}

bool switchValue(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() == 1.0;
    if (v.is_string()) {
        const QString s = textForm(v);
        return s == QLatin1String("1") || s.toLower() == QLatin1String("true");
    }
    return false;
}

// Only null gives no value; an unreadable text such as "abc" still gives 0.
std::optional<std::int64_t> optionalNumber(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    return number(v);
}

const Json &member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullJson();
    auto it = object.find(key);
    // Both branches are lvalues, so this returns a reference and copies nothing. It is valid only
    // while the object lives, so do not keep it from a temporary.
    return it == object.end() ? nullJson() : *it;
}

bool saysStatusFalse(const Json &answer)
{
    const Json &status = member(answer, "status");
    // Anything flag() does not take as true counts as a refusal, so "ok" and 200 do, while 1 and
    // "true" do not.
    return !status.is_null() && !flag(status);
}

} // namespace jsonread
