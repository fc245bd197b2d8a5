#pragma once

#include "cache/friendship_repository.h"
#include "cache/user_repository.h"
#include "core/state_holder.h"
#include "state/friendships/friendships_event.h"
#include "state/friendships/friendships_state.h"
#include "state/friendships/user_list_model.h"

class RepositoryManager;

// The process-wide holder of the signed-in user's friends for the friends page: each
// page of friendships is fetched into the cache, read back 20 at a time (newest
// friendship first), turned into user rows and sorted by name within the page.
class FriendshipsBloc : public StateHolder<FriendshipsState, FriendshipsEvent> {
    Q_OBJECT
    Q_PROPERTY(UserListModel *friendshipsUsers READ friendshipsUsers CONSTANT)
    Q_PROPERTY(bool hasReachedMax READ hasReachedMax NOTIFY stateChanged)
    Q_PROPERTY(Enums::BlocStatus status READ status NOTIFY stateChanged)
    Q_PROPERTY(qint64 page READ page NOTIFY stateChanged)

public:
    // A page shorter than this is the last.
    static constexpr qsizetype pageSize = 20;

    explicit FriendshipsBloc(QObject *parent = nullptr);
    FriendshipsBloc(RepositoryManager &repositories, QObject *parent);

    UserListModel *friendshipsUsers() const { return m_model; }
    bool hasReachedMax() const { return state().hasReachedMax; }
    BlocStatus status() const { return state().status; }
    qint64 page() const { return state().page; }

    Q_INVOKABLE void load(bool reload) { add(LoadFriendships{{}, reload}); }
    Q_INVOKABLE void restore() { add(RestoreFriendshipsState{}); }

private:
    // A failed page publishes failure, keeps the list and the page, and escapes.
    QCoro::Task<> loadFriendships(LoadFriendships event, Publisher publisher);
    QCoro::Task<> restoreState(RestoreFriendshipsState event, Publisher publisher);

    FriendshipRepository *m_friendships;
    UserRepository *m_users;
    UserListModel *m_model;
    // Counts the resets, so that a load that began before one starts again from page 1.
    quint64 m_resets = 0;
};
