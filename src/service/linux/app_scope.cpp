/*
 * Works on strings alone: it takes a systemd unit name or a cgroup path apart and yields the
 * desktop-file ids or the uid it stands for. A unit name loses its prefix, suffix and random part,
 * is split at its dashes and only then unescaped and checked, so an escaped dash never acts as a
 * separator. A cgroup path is split at its slashes and yields a uid when its slice and manager
 * folders name the same one. Input that does not fit gives an empty result.
 */
#include "service/linux/app_scope.h"

#include <algorithm>
#include <charconv>

namespace appscope {

namespace {

// Empty parts are kept: "a--b" gives "a", "" and "b", and an empty text gives one empty part.
// desktopIds relies on this to refuse doubled dashes.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return parts;
        at = next + 1;
    }
}

std::string joined(const std::vector<std::string> &parts, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to; ++i)
        text += (i == from ? "" : "-") + parts[i];
    return text;
}

std::optional<uid_t> number(const std::string &text)
{
    uid_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits that fit a uid_t: "1000x" stops early at the x, and too large
    // a number sets error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

bool desktopId(const std::string &text)
{
    constexpr std::string_view suffix = ".desktop";
    if (text.size() <= suffix.size() || text.size() > 255 || !text.ends_with(suffix) || text.front() == '.'
        || text.front() == '-')
        return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.';
    });
}

std::optional<std::string> unescaped(const std::string &text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain += text[i];
            continue;
        }
        // An escape takes four characters, so i + 3 must still be an index in the text; one cut
        // short at the end refuses the whole name.
        if (i + 3 >= text.size() || text[i + 1] != 'x')
            return std::nullopt;
        unsigned value = 0;
        const char *from = text.data() + i + 2;
        const auto [end, error] = std::from_chars(from, from + 2, value, 16);
        // Both hex digits must be read, so "\x2g" fails; control characters, values from 0x7f up
        // and "/" (0x2f) are refused too.
        if (error != std::errc() || end != from + 2 || value < 0x20 || value >= 0x7f || value == '/')
            return std::nullopt;
        plain += char(value);
        i += 3;
    }
    return plain;
}

std::vector<std::string> desktopIds(const std::string &unitName)
{
    std::string body;
    if (unitName.starts_with("app-") && unitName.ends_with(".scope")) {
        body = unitName.substr(4, unitName.size() - 4 - 6);
        // The last part is the random one.
        const size_t dash = body.rfind('-');
        if (dash == std::string::npos || dash == 0 || dash + 1 == body.size())
            return {};
        body.resize(dash);
    } else if (unitName.starts_with("app-") && unitName.ends_with(".service")) {
        body = unitName.substr(4, unitName.size() - 4 - 8);
        // The cut comes before the split, so dashes behind the "@" do not count as separators.
        if (const size_t at = body.find('@'); at != std::string::npos)
            body.resize(at);
    } else {
        return {};
    }
    const std::vector<std::string> parts = split(body, '-');
    if (std::any_of(parts.begin(), parts.end(), [](const std::string &part) { return part.empty(); }))
        return {};
    // Both readings are tried, as the name does not tell whether its first part is a launcher:
    // "app-gnome-org.gnome.Terminal-12.scope" gives "gnome-org.gnome.Terminal.desktop", then
    // "org.gnome.Terminal.desktop".
    std::vector<std::string> names{joined(parts, 0, parts.size())};
    // With a launcher in front ("gnome", "flatpak", "kde"): the rest.
    if (parts.size() > 1)
        names.push_back(joined(parts, 1, parts.size()));
    std::vector<std::string> ids;
    for (const std::string &name : names) {
        const std::optional<std::string> plain = unescaped(name);
        if (plain && desktopId(*plain + ".desktop"))
            ids.push_back(*plain + ".desktop");
    }
    return ids;
}

std::optional<uid_t> sessionOwner(const std::string &path)
{
    const std::vector<std::string> parts = split(path, '/');
    // Four parts mean something below the manager's folder; a path with a leading slash fails, as
    // its first part is empty.
    if (parts.size() < 4 || parts[0] != "user.slice")
        return std::nullopt;
    const std::string &slice = parts[1];
    const std::string &manager = parts[2];
    if (!slice.starts_with("user-") || !slice.ends_with(".slice") || !manager.starts_with("user@")
        || !manager.ends_with(".service"))
        return std::nullopt;
    const std::optional<uid_t> ofSlice = number(slice.substr(5, slice.size() - 5 - 6));
    const std::optional<uid_t> ofManager = number(manager.substr(5, manager.size() - 5 - 8));
    if (!ofSlice || !ofManager || *ofSlice != *ofManager)
        return std::nullopt;
    return ofSlice;
}

} // namespace appscope
