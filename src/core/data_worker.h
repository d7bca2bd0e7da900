#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// Work that only turns data into data away from the UI thread: reading a
// large answer into records, writing a document out, a file's save. The
// window stays responsive meanwhile; the awaiting coroutine resumes on its
// own (UI) thread with the value.
//
// The work gets copies of what it needs and hands back a value. It never
// touches a widget, a model or any object that lives on the UI thread, and
// nothing it receives is shared with something the UI thread edits.
namespace dataworker {

// Two threads of their own, apart from the pool that decodes pictures.
QThreadPool &pool();

// Starts the work; the future holds its value.
template <typename Work>
QFuture<std::shared_ptr<std::invoke_result_t<Work>>> start(Work work)
{
    using Value = std::invoke_result_t<Work>;
    // By pointer: a QFuture hands its result out by copy, and copying a
    // whole catalogue's text is the kind of work this saves the UI thread.
    auto promise = std::make_shared<QPromise<std::shared_ptr<Value>>>();
    QFuture<std::shared_ptr<Value>> future = promise->future();
    promise->start();
    pool().start([promise, work = std::move(work)]() mutable {
        promise->addResult(std::make_shared<Value>(work()));
        promise->finish();
    });
    return future;
}

// Runs the work and resumes with its value.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> run(Work work)
{
    std::shared_ptr<std::invoke_result_t<Work>> value = co_await start(std::move(work));
    co_return std::move(*value);
}

// Destroys the value on the worker. For large values of plain data only
// (records, texts): whatever in it is still held elsewhere stays alive.
template <typename Value>
void release(Value value)
{
    auto held = std::make_shared<Value>(std::move(value));
    pool().start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace dataworker
