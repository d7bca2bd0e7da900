#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

// How many callers the tunnel service holds at once, and for whom. Each
// account may hold a few connections; all other accounts together leave
// room for root and for the user of the active session at the machine's
// seat, who always get in while the service has any room at all. A caller
// turned away is closed at once (and logged at most every ten seconds), so
// one account's idle connections never hold anyone else's.
class CallerAdmission
{
public:
    static constexpr int kMost = 64;
    static constexpr int kMostPerAccount = 8;
    static constexpr int kKeptForRootAndTheSeat = 16;

    // activeSeatUid answers the uid of the active session's user, if any;
    // by default logind's record of seat0.
    explicit CallerAdmission(std::function<std::optional<uid_t>()> activeSeatUid = {});

    bool admit(uid_t uid);
    void release(uid_t uid);
    void noteRefusal(uid_t uid, const std::function<void(const std::string &)> &note);

private:
    bool favoured(uid_t uid);

    std::mutex m_lock;
    std::function<std::optional<uid_t>()> m_activeSeatUid;
    std::map<uid_t, int> m_held;
    int m_total = 0;
    int m_others = 0; // held by accounts neither root nor the seat's
    std::map<uid_t, int> m_heldAsOther; // of m_held, those counted among the others
    long long m_lastNote = 0;
    unsigned long m_quiet = 0;
};

// The uid of the active session's user at seat0, from logind's own record
// (/run/systemd/seats/seat0, "ACTIVE_UID="); nothing without one.
std::optional<uid_t> activeSeatUid();
// The same read from the record's text.
std::optional<uid_t> activeUidIn(const std::string &seatRecord);
