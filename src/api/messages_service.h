#pragma once

#include "api/http_client.h"
#include "core/moment.h"
#include "core/secure_store.h"
#include "models/chat.h"

#include <QCoroTask>

#include <optional>

// The "/messages" endpoints: the chat catch-up, the direct-chat list and the
// pages of older messages. Every call copies what it needs before its first
// suspension.
class MessagesService {
public:
    explicit MessagesService(HttpClientOptions options = {});

    QString baseUrl() const;

    // A failed reply fails with a plain Exception holding the reply's
    // "message"; other failures pass on. Failures are logged on the routing logger.
    QCoro::Task<QList<ChatMessage>> syncFromDate(Moment moment) const;
    // Every failure becomes an ArgumentError carrying its text.
    QCoro::Task<QList<UserChatModel>> getUsersChats(qint64 skip) const;
    QCoro::Task<QList<ChatMessage>> getMatchMessages(QString matchId, std::optional<QString> cursor) const;
    // Every failure becomes a plain Exception carrying its text.
    QCoro::Task<QList<ChatMessage>> getUserChatMessages(QString conversation,
                                                        std::optional<QString> cursor) const;

    const HttpClient &httpClient() const { return m_client; }

private:
    SecureStore m_store;
    HttpClient m_client;
};
