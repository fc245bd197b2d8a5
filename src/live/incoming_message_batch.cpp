#include "live/incoming_message_batch.h"

#include "cache/chat_message_repository.h"
#include "cache/records/companion_converters.h"

#include <QPointer>
#include <QTimer>

IncomingMessageBatch::IncomingMessageBatch(Repository repository, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
{
}

void IncomingMessageBatch::add(ChatMessage message, Stored stored)
{
    m_waiting.append(Arrival{std::move(message), std::move(stored)});
    if (m_started)
        return;
    m_started = true;
    // The write starts after this turn of the event loop, so the messages that
    // the socket delivers in the same turn join it.
    QTimer::singleShot(0, this, [this] { QCoro::connect(writeWhileWaiting(), this, [] {}); });
}

QCoro::Task<> IncomingMessageBatch::writeWhileWaiting()
{
    QPointer<IncomingMessageBatch> self(this);
    while (self && !m_waiting.isEmpty()) {
        QList<Arrival> batch = std::exchange(m_waiting, {});
        m_writing = batch.size();
        co_await writeBatch(std::move(batch));
        if (self)
            m_writing = 0;
    }
    if (self)
        m_started = false;
}

QCoro::Task<> IncomingMessageBatch::writeBatch(QList<Arrival> batch)
{
    QPointer<IncomingMessageBatch> self(this);
    QList<ChatMessageCompanion> records;
    records.reserve(batch.size());
    for (const Arrival &arrival : std::as_const(batch))
        records << toCompanion(arrival.message);
    std::exception_ptr failure;
    try {
        co_await m_repository().createOrUpdateBurst(std::move(records));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && batch.size() > 1) {
        co_await writeOneByOne(std::move(batch));
        co_return;
    }
    for (const Arrival &arrival : std::as_const(batch))
        arrival.stored(arrival.message, failure);
}

QCoro::Task<> IncomingMessageBatch::writeOneByOne(QList<Arrival> batch)
{
    QPointer<IncomingMessageBatch> self(this);
    for (const Arrival &arrival : std::as_const(batch)) {
        std::exception_ptr failure;
        try {
            co_await m_repository().createOrUpdate(toCompanion(arrival.message));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        arrival.stored(arrival.message, failure);
    }
}
