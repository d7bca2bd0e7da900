#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <type_traits>
#include <utility>

// Starts an operation that nobody awaits, so that the call reads differently
// from an awaited one:
//
//     detached(this, &AccountProfile::getProfile);       // runs on by itself
//     co_await getProfile();                              // waits for it
//
// The owner is held by a QPointer: the operation starts only while the owner
// lives. Across its own waits the operation keeps its own guard
// (`QPointer self(this)`, checked after each co_await) wherever its owner
// can go away meanwhile.
namespace detail {
template <typename Owner, typename Operation, typename... Args>
QCoro::Task<void> runDetached(QPointer<Owner> owner, Operation operation, Args... args)
{
    if (!owner)
        co_return;
    co_await (owner.data()->*operation)(std::move(args)...);
}
} // namespace detail

template <typename Owner, typename Result, typename... Params, typename... Args>
void detached(Owner *owner, QCoro::Task<Result> (Owner::*operation)(Params...), Args &&...args)
{
    // The arguments are copied into the task: it outlives the caller's frame.
    detail::runDetached<Owner, decltype(operation), std::decay_t<Args>...>(QPointer<Owner>(owner), operation,
                                                                             std::forward<Args>(args)...);
}
