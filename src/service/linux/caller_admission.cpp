/*
 * Counts open connections per account and in total to decide whether another may come in. admit
 * finds out whether the caller is root or the seat's user, then checks and raises the counts under
 * one lock. release lowers them again, so it must be called once for each admit that returned true
 * and not for a refused one. noteRefusal shares the lock but leaves those counts alone.
 */
#include "service/linux/caller_admission.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>

std::optional<uid_t> activeUidIn(const std::string &seatRecord)
{
    std::istringstream lines(seatRecord);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("ACTIVE_UID="))
            continue;
        uid_t uid = 0;
        const char *first = line.data() + 11;
        const char *last = line.data() + line.size();
        const auto [end, error] = std::from_chars(first, last, uid);
        if (first == last || error != std::errc() || end != last)
            return std::nullopt;
        return uid;
    }
    return std::nullopt;
}

std::optional<uid_t> activeSeatUid()
{
    std::ifstream file("/run/systemd/seats/seat0");
    std::ostringstream text;
    text << file.rdbuf();
    return activeUidIn(text.str());
}

CallerAdmission::CallerAdmission(std::function<std::optional<uid_t>()> seat)
    : m_activeSeatUid(seat ? std::move(seat) : std::function<std::optional<uid_t>()>(&activeSeatUid))
{
}

bool CallerAdmission::favoured(uid_t uid)
{
    return uid == 0 || m_activeSeatUid() == uid;
}

bool CallerAdmission::admit(uid_t uid)
{
    // Asked before the lock is taken, as the default answer reads a file and would hold up other
    // callers.
    const bool isFavoured = favoured(uid);
    const std::lock_guard held(m_lock);
    if (m_total >= kMost || m_held[uid] >= kMostPerAccount)
        return false;
    // The others stop at 64 - 16 = 48 connections together, so 16 places stay out of their reach.
    if (!isFavoured && m_others >= kMost - kKeptForRootAndTheSeat)
        return false;
    ++m_held[uid];
    ++m_total;
    // Counted as it was let in: a seat that changes hands meanwhile does not
    // unbalance the count.
    if (!isFavoured) {
        ++m_others;
        ++m_heldAsOther[uid];
    }
    return true;
}

void CallerAdmission::release(uid_t uid)
{
    const std::lock_guard held(m_lock);
    auto found = m_held.find(uid);
    if (found == m_held.end() || found->second == 0)
        return;
    --m_total;
    // An account can hold both kinds if the seat changed hands. Those counted among the others are
    // given back first, whichever connection closes: with 3 held, 2 of them as others, two
    // releases lower m_others and the third leaves it alone.
    if (auto other = m_heldAsOther.find(uid); other != m_heldAsOther.end()) {
        --m_others;
        if (--other->second == 0)
            m_heldAsOther.erase(other);
    }
    if (--found->second == 0)
        m_held.erase(found);
}

void CallerAdmission::noteRefusal(uid_t uid, const std::function<void(const std::string &)> &note)
{
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::steady_clock::now().time_since_epoch()).count();
    std::string line;
    {
        const std::lock_guard held(m_lock);
        if (now - m_lastNote < 10) {
            ++m_quiet;
            return;
        }
        line = "turned away uid " + std::to_string(uid) + ": it holds as many connections as it may"
            + (m_quiet ? " (and " + std::to_string(m_quiet) + " more turned away since)" : std::string());
        m_lastNote = now;
        m_quiet = 0;
    }
    // Called without the lock, so slow logging does not block admit or release.
    note(line);
}
