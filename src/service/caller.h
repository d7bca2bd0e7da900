#pragma once

#include <optional>
#include <string>

// Who asks the tunnel service, as the system told it when the caller
// connected, never as the caller says: on Linux the peer's credentials of the
// Unix socket, on Windows the caller's token on the named pipe.
namespace service {

// An account: a uid on Linux, a SID on Windows. The tunnel's record keeps it
// as the owner, in the text the platform writes it in ("4321",
// "S-1-5-21-...").
class Account
{
public:
    enum class Kind { none, uid, sid };

    Account() = default;
    static Account ofUid(unsigned uid);
    static Account ofSid(std::string sid);
    // The text as the record holds it: digits are a uid, "S-1-..." a SID;
    // anything else is no account.
    static Account read(const std::string &text);

    Kind kind() const { return m_kind; }
    bool known() const { return m_kind != Kind::none; }
    // As the record writes it; empty for no account.
    const std::string &text() const { return m_text; }
    // For log lines and refusals: "uid 4321", "S-1-5-21-...".
    std::string describe() const;

    bool operator==(const Account &) const = default;

private:
    Account(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind = Kind::none;
    std::string m_text;
};

struct Caller {
    Account account;
    // Root on Linux; on Windows an elevated member of the Administrators, or
    // SYSTEM. May act on anyone's tunnel.
    bool administrator = false;
    // On Windows: its session is the one at the machine's console. Linux
    // leaves the same question (is this the user at the machine?) to polkit.
    bool activeConsole = false;
};

} // namespace service
