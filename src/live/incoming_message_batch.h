#pragma once

#include "models/chat.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <exception>
#include <functional>

class ChatMessageRepository;

// The chat messages that the live channel receives, stored in batches: the
// messages that arrive within one turn of the event loop, and all that arrive
// while a write runs, go into the next write together, so a burst costs a few
// transactions and a few table-change notices instead of one per message. A
// batch that cannot be written as one is stored message by message, so that
// a bad record loses only itself. Each message's callback runs once its
// write has ended, in arrival order, with the write's failure or none.
class IncomingMessageBatch : public QObject {
    Q_OBJECT

public:
    using Stored = std::function<void(const ChatMessage &message, std::exception_ptr failure)>;
    // The repository is read at each write: the registry may change between sessions.
    using Repository = std::function<ChatMessageRepository &()>;

    IncomingMessageBatch(Repository repository, QObject *parent = nullptr);

    void add(ChatMessage message, Stored stored);
    // Messages received and not yet stored.
    qsizetype waiting() const { return m_waiting.size() + m_writing; }

private:
    struct Arrival {
        ChatMessage message;
        Stored stored;
    };

    QCoro::Task<> writeWhileWaiting();
    QCoro::Task<> writeBatch(QList<Arrival> batch);
    QCoro::Task<> writeOneByOne(QList<Arrival> batch);

    Repository m_repository;
    QList<Arrival> m_waiting;
    // Messages of the write in flight.
    qsizetype m_writing = 0;
    bool m_started = false;
};
