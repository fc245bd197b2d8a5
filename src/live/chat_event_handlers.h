#pragma once

#include "models/chat.h"

#include <QCoroTask>
#include <QJsonValue>

#include <exception>

class SocketsService;

// The incoming chat events of the live channel: received messages go to the
// cache through the channel's batch and may show a notification; the service's
// confirmations and receipts update the stored rows.
// The channel owns it; its tasks check that the channel still exists after each wait.
class ChatEventHandlers {
public:
    explicit ChatEventHandlers(SocketsService &service);

    QCoro::Task<> receiveMessage(QJsonValue payload);
    // The steps after a received message's store: its notification, or its failure logged.
    void afterStored(const ChatMessage &message, std::exception_ptr failure);
    QCoro::Task<> confirmSentMessage(QJsonValue payload);
    QCoro::Task<> updateRecipientStatus(QJsonValue payload);

private:
    SocketsService &m_service;
};
