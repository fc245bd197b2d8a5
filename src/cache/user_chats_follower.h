#pragma once

#include "cache/records/user_chat.h"
#include "cache/sql/live_list.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class LiveQuery;

// Builds the direct-chat list of each result of the chat list's live query,
// one result after the other: a result's list is finished and published
// before the next result is taken up, so lists arrive in the order of the
// runs. Building may reach the service (stale friendships and users).
class UserChatsFollower : public QObject {
    Q_OBJECT

public:
    using Builder = std::function<QCoro::Task<QList<UserChat>>(QueryResult latestDates)>;

    // Follows `query` into `list`; both the query and this follower become
    // children of the list.
    UserChatsFollower(LiveList<UserChat> *list, LiveQuery *query, Builder builder);

private:
    void enqueue(const QueryResult &result);
    QCoro::Task<> buildQueued();

    QPointer<LiveList<UserChat>> m_list;
    Builder m_builder;
    QList<QueryResult> m_queue;
    bool m_building = false;
};
