#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Every JSON the client reads or writes is an ordered_json: it keeps the
// order of keys and tells an integer from a floating-point number.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString fromStd(const std::string &s) { return QString::fromStdString(s); }

// How deep arrays and objects may nest in anything the client reads. No
// answer, store or cache of ours comes near it; far deeper nesting would
// overflow the stack when the value is copied or written out.
inline constexpr int kMaxJsonDepth = 64;

// Parses a whole text as JSON; no value when it is not JSON, or when it
// nests deeper than kMaxJsonDepth.
std::optional<Json> parseJson(const QByteArray &bytes);
std::optional<Json> parseJson(const QString &text);
std::optional<Json> parseJsonText(std::string_view text);

// Compact JSON text (UTF-8 kept as is; invalid UTF-8 replaced, never thrown).
QString dumpJson(const Json &value);
std::string dumpJsonText(const Json &value);
