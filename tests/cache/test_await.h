#pragma once

#include "peers/task_wait.h"

#include <stdexcept>

// Waits for a task within TaskWait's bound and hands back its result or
// rethrows its error, for the cases that check what a cache step throws; a
// task that does not end in time throws a plain error that fails the test.
template <typename T> T await(QCoro::Task<T> task)
{
    auto outcome = TaskWait::finish(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if (!outcome)
        throw std::runtime_error(outcome.failure().toStdString());
    return std::move(*outcome);
}

inline void await(QCoro::Task<> task)
{
    const auto outcome = TaskWait::finish(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if (!outcome)
        throw std::runtime_error(outcome.failure().toStdString());
}
