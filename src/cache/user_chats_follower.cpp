/*
 * Queues the results a live query delivers and has the builder turn them, one at a time, into
 * chats that the list publishes. A new result starts a drain only when none is running; otherwise
 * the running one picks it up.
 */
#include "cache/user_chats_follower.h"

#include "cache/sql/live_query.h"

UserChatsFollower::UserChatsFollower(LiveList<UserChat> *list, LiveQuery *query, Builder builder)
    : QObject(list)
    , m_list(list)
    , m_builder(std::move(builder))
{
    query->setParent(list);
    connect(query, &LiveQuery::updated, this, &UserChatsFollower::enqueue);
    connect(query, &LiveQuery::failed, this, [this](const std::exception_ptr &error) {
        if (m_list)
            m_list->fail(describeError(error), error);
    });
}

void UserChatsFollower::enqueue(const QueryResult &result)
{
    m_queue.append(result);
    if (!m_building)
        buildQueued();
}

QCoro::Task<> UserChatsFollower::buildQueued()
{
    // The list owns this follower, so both may be gone when the builder resumes; members are
    // touched only after that check.
    QPointer<UserChatsFollower> self(this);
    m_building = true;
    m_list->setBusy(true);
    while (!m_queue.isEmpty()) {
        const QueryResult next = m_queue.takeFirst();
        QList<UserChat> chats;
        std::exception_ptr error;
        try {
            chats = co_await m_builder(next);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self || !m_list)
            co_return;
        // A failed build is reported and the loop goes on with the next result.
        if (error)
            m_list->fail(describeError(error), error);
        else
            m_list->publish(chats);
    }
    m_building = false;
    m_list->setBusy(false);
}
