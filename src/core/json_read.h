#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <optional>

// The tolerant reading rules shared by the catalogue and profile records.
// Each takes the member's value (a null Json for an absent member) and
// never throws.
namespace jsonread {

// Text form: a text as is, a number in decimal, a boolean "true"/"false",
// null and absent as the empty text, other values as their JSON text.
QString textForm(const Json &v);

// Whole-number parse of a text (surrounding blanks allowed); no value when
// the text is not a whole number in the 64-bit range.
std::optional<std::int64_t> parseWholeNumber(const QString &text);

QString text(const Json &v);
std::int64_t id(const Json &v);
std::int64_t number(const Json &v);
double real(const Json &v);
bool flag(const Json &v);
bool switchValue(const Json &v);
std::optional<std::int64_t> optionalNumber(const Json &v);

// A member of an object, or null when the object has none (or is no object).
const Json &member(const Json &object, const char *key);

// The service's answer carries a "status" that is not true: a refusal (an
// absent status is none).
bool saysStatusFalse(const Json &answer);

} // namespace jsonread
