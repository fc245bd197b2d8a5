#include "live/incoming_message_batch.h"

#include "cache/chat_message_repository.h"
#include "cache/records/companion_converters.h"

#include <QPointer>
#include <QTimer>

#include <malloc.h>

namespace {

// The most messages one write takes: the statements of a write are built on
// this thread, so a larger burst goes in several writes with the event loop
// running between them.
constexpr qsizetype batchLimit = 500;
// After a burst that carried this many characters, the memory its copies
// (the frames, the parsed records, the statements) took is handed back to the
// system: the allocator would otherwise keep it for the life of the process.
constexpr qsizetype releaseAfterCharacters = 1000000;

} // namespace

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
    qsizetype characters = 0;
    while (self && !m_waiting.isEmpty()) {
        QList<Arrival> batch = m_waiting.first(std::min(batchLimit, m_waiting.size()));
        m_waiting.remove(0, batch.size());
        m_writing = batch.size();
        for (const Arrival &arrival : std::as_const(batch))
            characters += arrival.message.content.size();
        co_await writeBatch(std::move(batch));
        if (self)
            m_writing = 0;
    }
    if (!self)
        co_return;
    m_started = false;
    if (characters >= releaseAfterCharacters)
        malloc_trim(0);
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
