/*
 * Loads the user's friends page by page and shows them through a user list model.
 * loadFriendships() fetches a page of friendship rows, resolves their user ids to users, sorts
 * these and appends them to the list in the state; each state change refills the model.
 * restoreState() returns to the default state and raises m_resets, which tells a load in progress
 * that its page no longer fits.
 */
#include "state/friendships/friendships_bloc.h"

#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "state/record_text.h"
#include "state/state_log.h"

#include <algorithm>

namespace {

void sortByName(QList<UserData> &users)
{
    // Names are compared in lower case, so "anna" comes before "Bert"; names equal that way keep
    // their incoming order.
    std::stable_sort(users.begin(), users.end(), [](const UserData &a, const UserData &b) {
        return a.name.toLower() < b.name.toLower();
    });
}

QStringList otherUsers(const QList<FriendshipData> &rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const FriendshipData &row : rows) {
        ids << row.user;
    }
    return ids;
}

} // namespace

FriendshipsBloc::FriendshipsBloc(QObject *parent)
    : FriendshipsBloc(RepositoryManager::instance(), parent)
{
}

FriendshipsBloc::FriendshipsBloc(RepositoryManager &repositories, QObject *parent)
    : StateHolder(FriendshipsState{}, parent)
    , m_friendships(&repositories.friendship)
    , m_users(&repositories.user)
    , m_model(new UserListModel(this))
{
    on(&FriendshipsBloc::loadFriendships, EventTransformer::throttleKeepingLatest);
    on(&FriendshipsBloc::restoreState);
    connect(this, &StateHolderBase::stateChanged, this,
            [this] { m_model->setUsers(state().friendshipsUsers); });
}

QCoro::Task<> FriendshipsBloc::loadFriendships(LoadFriendships event, Publisher publisher)
{
    DebugOutput::write(stateLog(), QStringLiteral("Loading friendships..."));
    // A reload passes even at the end of the list, since it starts over from the first page.
    if (publisher.state().hasReachedMax && !event.reload) {
        co_return;
    }
    FriendshipRepository *friendships = m_friendships;
    UserRepository *users = m_users;
    bool reload = event.reload;
    try {
        // A reset while the page loads makes the page belong to a list that is gone:
        // the load then starts again as a reload, so a refresh always ends with the
        // first page only, also when its own reload was dropped as this one ran.
        for (;;) {
            // Taken before the awaits, together with the page and the base list, so the check
            // below can tell whether a reset came in while they were suspended.
            const quint64 resets = m_resets;
            const qint64 page = reload ? 1 : publisher.state().page;
            const QList<UserData> base = reload ? QList<UserData>() : publisher.state().friendshipsUsers;
            DebugOutput::write(stateLog(), recordListText(base));
            const QList<FriendshipData> rows = co_await friendships->getAllFriendships(page, reload);
            DebugOutput::write(stateLog(), QStringLiteral("Api data ") + recordListText(rows));
            const QStringList ids = otherUsers(rows);
            QList<UserData> friends = co_await users->getUsersByIds(ids);
            if (publisher.isDone()) {
                co_return;
            }
            if (resets != m_resets) {
                DebugOutput::write(
                    stateLog(),
                    QStringLiteral("Friendships were reset while a page loaded; loading the first page"));
                reload = true;
                // If page 3 was loading when the reset came, its rows are dropped and the next
                // round asks for page 1 with an empty base.
                continue;
            }
            // Sorts the new page only. Friends already listed keep their places, so the order by
            // name holds within a page, not across pages.
            sortByName(friends);
            DebugOutput::write(stateLog(), QStringLiteral("User data ") + recordListText(friends));
            DebugOutput::write(stateLog(), QStringLiteral("Api data length %1").arg(rows.size()));
            // The end is judged by the friendship rows, not by the users found for them, so a
            // missing user does not end the paging early. The page stored is the next one to ask
            // for.
            publisher.publish(
                publisher.state().copyWith(BlocStatus::success, {.hasReachedMax = rows.size() < pageSize,
                                                                 .friendshipsUsers = base + friends,
                                                                 .page = page + 1}));
            DebugOutput::write(stateLog(),
                               QStringLiteral("User data ") + EnumInfo::text(publisher.state().status));
            co_return;
        }
    } catch (...) {
        DebugOutput::write(stateLog(), describeError(std::current_exception()));
        // The list and page are kept, so a later load asks for the same page again; the error
        // still goes on to the caller.
        publisher.publish(publisher.state().copyWith(BlocStatus::failure));
        throw;
    }
}

QCoro::Task<> FriendshipsBloc::restoreState(RestoreFriendshipsState, Publisher publisher)
{
    // Raised along with the reset, so a load suspended in an await sees the difference when it
    // resumes and starts over.
    ++m_resets;
    publisher.publish(FriendshipsState{});
    co_return;
}
