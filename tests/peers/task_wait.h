#pragma once

#include "core/logger.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

// The tests' one way to wait for a task: with a bound, running the event loop
// meanwhile. A task that throws, or one that has not ended in time, gives an
// outcome without a value that says why, so that a test fails at once with
// that reason instead of waiting for ever (QCoro::waitFor never returns from a
// task that threw).
//   QVERIFY_TASK(task)  in a test body: the task must end well.
//   QTASK_VALUE(task)   the task's value; a failure fails the current test.
//   await(task)         the value, or the task's own error rethrown, for the
//                       checks of what a step throws.
//   TaskWait::finish    the outcome itself, for a helper that reports a
//                       failure its own way.
namespace TaskWait {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds defaultLimit = 60s;

// A task without a value holds this placeholder once it has ended well.
template <typename T> using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T> class Outcome {
public:
    explicit operator bool() const { return value.has_value(); }
    T &operator*() { return *value; }
    const T &operator*() const { return *value; }
    T *operator->() { return &*value; }
    const T *operator->() const { return &*value; }
    // Why there is no value: the task's error or the time-out.
    const QString &failure() const { return reason; }

    std::optional<T> value;
    QString reason;
    std::exception_ptr error;
    bool ended = false;
};

// The settling coroutine and the waiting caller share the outcome: a task that
// outlives its wait writes into it after the caller has gone.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<Stored<T>>> outcome,
                     QPointer<QEventLoop> loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value = std::monostate();
        } else {
            outcome->value = co_await task;
        }
    } catch (...) {
        outcome->error = std::current_exception();
        outcome->reason = QStringLiteral("the task failed: ") + describeError(outcome->error);
    }
    outcome->ended = true;
    if (loop)
        loop->quit();
}

template <typename T>
Outcome<Stored<T>> finish(QCoro::Task<T> task, std::chrono::milliseconds limit = defaultLimit)
{
    auto outcome = std::make_shared<Outcome<Stored<T>>>();
    QEventLoop loop;
    settle<T>(std::move(task), outcome, &loop);
    if (!outcome->ended) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!outcome->ended)
        outcome->reason = QStringLiteral("the task did not end within %1 ms").arg(limit.count());
    return std::move(*outcome);
}

// The value, for code that cannot return at a failed check (helpers that
// hand a value on, conditions polled by QTRY_*). Without a value the current
// test fails with the reason, and a default value comes back.
template <typename T> Stored<T> valueOrFail(QCoro::Task<T> task, const char *file, int line)
{
    Outcome<Stored<T>> outcome = finish(std::move(task));
    if (!outcome) {
        QTest::qFail(qPrintable(outcome.failure()), file, line);
        return Stored<T>();
    }
    return std::move(*outcome);
}

// Rethrows the task's own error; a task that did not end in time throws a
// plain error that fails the test.
template <typename T> void throwUnlessEnded(const Outcome<T> &outcome)
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if (!outcome)
        throw std::runtime_error(outcome.failure().toStdString());
}

} // namespace TaskWait

// The task's value within TaskWait's bound, or its error rethrown.
template <typename T> T await(QCoro::Task<T> task)
{
    auto outcome = TaskWait::finish(std::move(task));
    TaskWait::throwUnlessEnded(outcome);
    return std::move(*outcome);
}

inline void await(QCoro::Task<> task)
{
    TaskWait::throwUnlessEnded(TaskWait::finish(std::move(task)));
}

// Runs the task to its end within the bound; its error or the time-out fails
// the test with that reason.
#define QVERIFY_TASK(task)                                                                                   \
    do {                                                                                                     \
        const auto taskOutcome_ = TaskWait::finish(task);                                                    \
        QVERIFY2(bool(taskOutcome_), qPrintable(taskOutcome_.failure()));                                    \
    } while (false)

#define QTASK_VALUE(task) TaskWait::valueOrFail(task, __FILE__, __LINE__)
