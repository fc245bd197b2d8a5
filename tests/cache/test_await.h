#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>

// Blocks on a task in a nested event loop and hands back its result or
// rethrows its error. QCoro::waitFor alone never returns from a task that
// throws (its helper coroutine swallows the error and the loop keeps running),
// so the error is caught inside the awaited coroutine first.
namespace TestAwait {

template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

struct VoidOutcome {
    std::exception_ptr error;
};

template <typename T> QCoro::Task<Outcome<T>> settle(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await task;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

inline QCoro::Task<VoidOutcome> settleVoid(QCoro::Task<> task)
{
    VoidOutcome outcome;
    try {
        co_await task;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace TestAwait

template <typename T> T await(QCoro::Task<T> task)
{
    auto outcome = QCoro::waitFor(TestAwait::settle(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

inline void await(QCoro::Task<> task)
{
    const auto outcome = QCoro::waitFor(TestAwait::settleVoid(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}
