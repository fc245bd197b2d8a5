#pragma once

#include "cache/app_database.h"
#include "cache/records/conversation_companion.h"
#include "cache/records/conversation_data.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The paging state of each conversation (table "conversation"): whether the
// cached history is complete, and its unread count. A conversation has a row
// only once something wrote one. Failures are written to the debug output and
// passed on.
class ConversationRepository {
public:
    explicit ConversationRepository(AppDatabase &database);

    QCoro::Task<std::optional<ConversationData>> get(QString conversationId);
    QCoro::Task<> createOrUpdate(ConversationCompanion companion);
    QCoro::Task<> deleteConversations();

private:
    QCoro::Task<std::optional<ConversationData>> read(QString conversationId);

    AppDatabase *m_database;
};
