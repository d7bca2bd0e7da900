#pragma once

#include "core/json.h"

#include <QString>

// A reply's `message` as one displayable text: null gives "Failed to delete
// user", a list its elements one per line, an object its values one per
// line (keys dropped), anything else its text form. Nested lists read
// "[a, b]" and nested objects "{key: value}".
QString apiMessageText(const Json &message);
