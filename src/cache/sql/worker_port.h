#pragma once

#include "core/name_registry.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <mutex>

// An endpoint of one thread that other threads post calls to: each call runs
// later on the receiver's thread, with the receiver. Once the owner closes the
// port (or the receiver is gone) posts are refused, and a registration of the
// port in the NameRegistry counts as absent.
class WorkerPort : public NameRegistry::Port {
public:
    using Call = std::function<void(QObject *receiver)>;

    explicit WorkerPort(QObject *receiver);

    // Queues `call` on the receiver's thread; false when the port is closed.
    bool post(Call call) const;
    // Called on the receiver's thread before the receiver goes away; calls already
    // queued are dropped with the receiver.
    void close();
    bool isOpen() const override;

    // Posts a call that runs only when the receiver is a T.
    template <typename T> bool postTo(std::function<void(T *receiver)> call) const
    {
        return post([call = std::move(call)](QObject *receiver) {
            if (auto *typed = qobject_cast<T *>(receiver))
                call(typed);
        });
    }

private:
    mutable std::mutex m_mutex;
    QPointer<QObject> m_receiver;
    bool m_open = true;
};
