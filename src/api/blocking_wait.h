#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>

// Runs a task to its end in a nested event loop of the calling thread and
// gives its result or rethrows its failure. (QCoro::waitFor alone never
// returns when the task throws.) For worker threads and tests only.
namespace BlockingWait {

template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T> *outcome)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace BlockingWait

template <typename T> T blockingWait(QCoro::Task<T> task)
{
    BlockingWait::Outcome<T> outcome;
    QCoro::waitFor(BlockingWait::capture(std::move(task), &outcome));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

inline void blockingWait(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(BlockingWait::captureVoid(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}
