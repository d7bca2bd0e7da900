/*
 * Flattens JSON of any shape into text for display. apiMessageText() handles the outermost level,
 * where each element becomes a line, and passes the elements to nestedTextForm(), which recurses
 * and keeps deeper levels in brackets.
 */
#include "api/api_message.h"

#include "core/json_read.h"

#include <QStringList>

namespace {

QString nestedTextForm(const Json &value)
{
    if (value.is_array()) {
        QStringList parts;
        for (const Json &element : value)
            parts << nestedTextForm(element);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    if (value.is_object()) {
        QStringList parts;
        for (const auto &[key, member] : value.items())
            parts << fromStd(key) + QStringLiteral(": ") + nestedTextForm(member);
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    // Inside a list or object a null is shown as a word; only a null at the top level gets the
    // fixed sentence.
    if (value.is_null())
        return QStringLiteral("null");
    return jsonread::textForm(value);
}

} // namespace

QString apiMessageText(const Json &message)
{
    if (message.is_null())
        return QStringLiteral("Failed to delete user");
    QStringList lines;
    if (message.is_array()) {
        for (const Json &element : message)
            lines << nestedTextForm(element);
        return lines.join(u'\n');
    }
    if (message.is_object()) {
        // For {"x": ["a", "b"]} the line is "[a, b]"; an empty object gives an empty text.
        for (const auto &[key, value] : message.items())
            lines << nestedTextForm(value);
        return lines.join(u'\n');
    }
    return jsonread::textForm(message);
}
