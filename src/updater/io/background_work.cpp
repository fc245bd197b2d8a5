/*
 * Carries a failure out of the pool thread as the future's value, so that it is rethrown in the
 * coroutine once that resumes.
 */
#include "updater/io/background_work.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

QCoro::Task<> runInBackground(std::function<void()> work)
{
    QFuture<std::exception_ptr> future = QtConcurrent::run([work = std::move(work)]() -> std::exception_ptr {
        try {
            work();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
    const std::exception_ptr failure = co_await future;
    if (failure)
        std::rethrow_exception(failure);
}
