#include "cache/conversation_repository.h"

#include "cache/cache_log.h"
#include "core/debug_output.h"
#include "core/logger.h"

namespace {

void writeError(const QString &prefix)
{
    DebugOutput::write(cacheLog(), prefix + describeError(std::current_exception()));
}

} // namespace

ConversationRepository::ConversationRepository(AppDatabase &database)
    : m_database(&database)
{
}

QCoro::Task<std::optional<ConversationData>> ConversationRepository::get(QString conversationId)
{
    try {
        co_return co_await read(conversationId);
    } catch (...) {
        writeError(QStringLiteral("Error in get conversation state: "));
        throw;
    }
}

QCoro::Task<std::optional<ConversationData>> ConversationRepository::read(QString conversationId)
{
    const ConversationTable &conversations = m_database->conversation();
    SelectQuery query(conversations);
    query.where(conversations.column(QStringLiteral("id")).equals(conversationId)).limit(1);
    const QList<ConversationData> rows = conversations.mapRows(co_await m_database->select(query));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<> ConversationRepository::createOrUpdate(ConversationCompanion companion)
{
    try {
        co_await m_database->upsert(m_database->conversation(), companion);
    } catch (...) {
        writeError(QStringLiteral("Error in create or update conversation state: "));
        throw;
    }
}

QCoro::Task<> ConversationRepository::deleteConversations()
{
    try {
        co_await m_database->deleteWhere(m_database->conversation(), std::nullopt);
    } catch (...) {
        writeError(QStringLiteral("Error in delete conversations: "));
        throw;
    }
}
