#pragma once

#include <QObject>
#include <QThread>
#include <exception>
#include <optional>
#include <type_traits>

// A thread with its own event loop, standing for one part of the process that
// uses the cache. run() executes a function there and hands back its result,
// or rethrows its exception, on the calling thread.
class TestPart {
public:
    TestPart()
    {
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
    }

    ~TestPart() { stop(); }

    // Ends the thread; its cache objects go with it.
    void stop()
    {
        m_thread.quit();
        m_thread.wait();
    }

    template <typename F> auto run(F function)
    {
        using Result = std::invoke_result_t<F>;
        std::exception_ptr error;
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(
                m_context,
                [&] {
                    try {
                        function();
                    } catch (...) {
                        error = std::current_exception();
                    }
                },
                Qt::BlockingQueuedConnection);
            if (error)
                std::rethrow_exception(error);
        } else {
            std::optional<Result> result;
            QMetaObject::invokeMethod(
                m_context,
                [&] {
                    try {
                        result = function();
                    } catch (...) {
                        error = std::current_exception();
                    }
                },
                Qt::BlockingQueuedConnection);
            if (error)
                std::rethrow_exception(error);
            return *result;
        }
    }

    // Starts a function there without waiting for it.
    template <typename F> void post(F function) { QMetaObject::invokeMethod(m_context, std::move(function)); }

private:
    QThread m_thread;
    QObject *m_context = nullptr;
};
