#pragma once

#include <QCoro/QCoroTask>

#include <functional>

// Runs blocking work (decoding, hashing, extraction) on the thread pool and
// resumes the awaiting coroutine on its own thread when it ends; a failure
// of the work is rethrown there. `work` must not touch objects of the
// awaiting thread.
QCoro::Task<> runInBackground(std::function<void()> work);
