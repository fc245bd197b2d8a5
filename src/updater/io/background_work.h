#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

// Runs blocking work (decoding, hashing, extraction) on the thread pool and
// resumes the awaiting coroutine on its own thread when it ends; a failure
// of the work is rethrown there. `work` must not touch objects of the
// awaiting thread.
QCoro::Task<> runInBackground(std::function<void()> work);

// The same for work with a result.
template <typename T> QCoro::Task<T> runInBackgroundFor(std::function<T()> work)
{
    auto result = std::make_shared<std::optional<T>>();
    std::function<void()> job = [result, work = std::move(work)] { *result = work(); };
    co_await runInBackground(std::move(job));
    co_return std::move(**result);
}
