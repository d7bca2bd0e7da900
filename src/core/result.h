#pragma once

#include <QString>

#include <optional>
#include <string>
#include <utility>

// The one shape of "this may fail": an operation answers its value, or the
// text that says why it has none. Errors travel as values, so no exception
// ever crosses a coroutine boundary.
//
//     Result<Json> reply = decodeReply(response);
//     if (!reply)
//         co_return failure(reply.error());
//     use(*reply);
//
// Result<> (no value) says only whether the operation worked. The tunnel
// helper, which has no Qt strings, uses Result<T, std::string>.

// Why an operation failed; converts into a Result of any value type.
template <typename E = QString>
struct Failure {
    E reason;
};

inline Failure<QString> failure(QString reason)
{
    return Failure<QString>{std::move(reason)};
}

// The same for the privileged halves, which speak std::string.
inline Failure<std::string> refusal(std::string reason)
{
    return Failure<std::string>{std::move(reason)};
}

template <typename T = void, typename E = QString>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure<E> failed) : m_error(std::move(failed.reason)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }
    // The value, or fallback when the operation failed.
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    // Empty when the operation worked.
    const E &error() const { return m_error; }

private:
    std::optional<T> m_value;
    E m_error;
};

template <typename E>
class [[nodiscard]] Result<void, E>
{
public:
    Result() = default;
    Result(Failure<E> failed) : m_ok(false), m_error(std::move(failed.reason)) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const E &error() const { return m_error; }

private:
    bool m_ok = true;
    E m_error;
};

// "It worked", for Result<>.
inline Result<> success()
{
    return {};
}
