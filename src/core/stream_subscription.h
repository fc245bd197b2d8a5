#pragma once

#include "core/stream.h"

#include <QList>
#include <QMetaObject>

#include <concepts>
#include <exception>
#include <memory>

// A plain listener of a stream, for a holder that keeps a subscription in its own
// fields rather than following the stream inside a handler. The subscription keeps
// the stream alive; cancelling or dropping it disconnects at once and lets the stream
// go on a later turn of the event loop, so a callback may cancel its own subscription.
// The callbacks run only while the context object exists.
class StreamSubscription {
public:
    StreamSubscription() = default;
    StreamSubscription(StreamSubscription &&other) noexcept;
    StreamSubscription &operator=(StreamSubscription &&other) noexcept;
    StreamSubscription(const StreamSubscription &) = delete;
    StreamSubscription &operator=(const StreamSubscription &) = delete;
    ~StreamSubscription();

    // onValue takes the added value (const T &), onError the error (std::exception_ptr).
    template <typename Source, typename OnValue, typename OnError>
    requires std::derived_from<Source, Stream<typename Source::value_type>>
    static StreamSubscription listen(std::shared_ptr<Source> stream, QObject *context, OnValue onValue,
                                     OnError onError)
    {
        StreamSubscription subscription;
        Source *source = stream.get();
        subscription.m_connections = {
            QObject::connect(source, &StreamSignals::valueAdded, context,
                             [source, onValue = std::move(onValue)] { onValue(*source->lastValue()); }),
            QObject::connect(source, &StreamSignals::errorAdded, context, std::move(onError)),
        };
        subscription.m_stream = std::move(stream);
        return subscription;
    }

    void cancel();
    bool isActive() const { return m_stream != nullptr; }

private:
    std::shared_ptr<StreamSignals> m_stream;
    QList<QMetaObject::Connection> m_connections;
};
