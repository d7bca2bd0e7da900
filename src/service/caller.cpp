/*
 * Builds accounts from what the system reports or from recorded text, and words them for messages.
 * Input that names no account gives the default Account, whose kind is none, so callers test
 * known() instead of handling an error.
 */
#include "service/caller.h"

#include <algorithm>

namespace service {

Account Account::ofUid(unsigned uid)
{
    return Account(Kind::uid, std::to_string(uid));
}

Account Account::ofSid(std::string sid)
{
    return sid.empty() ? Account() : Account(Kind::sid, std::move(sid));
}

Account Account::read(const std::string &text)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Ten digits are enough for the largest 32-bit uid, 4294967295.
    if (!text.empty() && text.size() <= 10 && std::all_of(text.begin(), text.end(), digit))
        return Account(Kind::uid, text);
    const bool sidShaped = text.size() > 4 && text.size() < 200 && text.starts_with("S-1-")
        && std::all_of(text.begin() + 4, text.end(), [&](char c) { return digit(c) || c == '-'; });
    return sidShaped ? Account(Kind::sid, text) : Account();
}

std::string Account::describe() const
{
    switch (m_kind) {
    case Kind::uid:
        return "uid " + m_text;
    case Kind::sid:
        return m_text;
    case Kind::none:
        break;
    }
    return "no account";
}

} // namespace service
