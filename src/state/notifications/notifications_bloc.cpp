/*
 * Turns load, watch and restore events into published notification states. A load appends one page
 * or replaces the list, while a running watch replaces the whole list at each delivery of the live
 * query, so both write the same data field. Handlers read the state again after a suspension,
 * because another handler may have published meanwhile. The model follows from stateChanged and is
 * not written by the handlers.
 */
#include "state/notifications/notifications_bloc.h"

#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "state/live_list_stream.h"
#include "state/state_log.h"

namespace {

// The arg() overload that fills several places at once takes strings, so a flag goes in as text.
QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

NotificationsBloc::NotificationsBloc(QObject *parent)
    : NotificationsBloc(RepositoryManager::instance(), parent)
{
}

NotificationsBloc::NotificationsBloc(RepositoryManager &repositories, QObject *parent)
    : StateHolder(NotificationsState{}, parent)
    , m_notifications(&repositories.notification)
    , m_model(new NotificationListModel(this))
{
    on(&NotificationsBloc::loadNotifications, EventTransformer::throttleKeepingLatest);
    on(&NotificationsBloc::watchNotifications, EventTransformer::restartable);
    on(&NotificationsBloc::restoreState);
    connect(this, &StateHolderBase::stateChanged, this,
            [this] { m_model->setNotifications(state().data.items()); });
}

QCoro::Task<> NotificationsBloc::loadNotifications(LoadNotifications event, Publisher publisher)
{
    // Read only before the co_await below; what is published afterwards builds on a fresh
    // publisher.state().
    const NotificationsState &current = publisher.state();
    DebugOutput::write(stateLog(), QStringLiteral("hasReachedMax: %1, reload: %2")
                                       .arg(flagText(current.hasReachedMax), flagText(event.reload)));
    // Once a short page has marked the end, a plain load returns without publishing, so the status
    // stays as it was. Only a reload or a restore gets past this.
    if (current.hasReachedMax && !event.reload) {
        co_return;
    }
    std::optional<QString> cursor;
    // The cursor is the id of the last listed entry: with 40 listed, the 40th. It stays unset for
    // a reload or an empty list, which asks for the first page.
    if (!event.reload && !current.data.isEmpty()) {
        cursor = current.data.items().last().notification.id;
    }
    // After a failed load with nothing listed, the cache holds nothing the service
    // has given: only the service can tell an empty list from a refused one.
    const bool refresh = event.reload || current.status == BlocStatus::initial ||
                         (current.status == BlocStatus::failure && !cursor);
    DebugOutput::write(stateLog(), QStringLiteral("Loading notifications with cursorId: %1, reload: %2")
                                       .arg(cursor.value_or(QStringLiteral("null")), flagText(refresh)));
    NotificationRepository *notifications = m_notifications;
    try {
        const QList<NotificationDetails> page = co_await notifications->getUserNotifications(cursor, refresh);
        // A refreshed page stands for the whole list; otherwise it goes after what is listed now.
        // With 20 listed and a page of 7, the new list has 27 entries.
        const QList<NotificationDetails> list = refresh ? page : publisher.state().data.items() + page;
        // List, end mark and count go out in one state, so they agree. A page of 7 is below 20 and
        // marks the end; a full page of 20 does not, so a service list of exactly 40 needs a
        // third, empty page to end it. The unread count covers the joined list, not just the page.
        publisher.publish(publisher.state().copyWith(BlocStatus::success,
                                                     {.data = SharedRecords<NotificationDetails>(list),
                                                      .hasReachedMax = page.size() < pageSize,
                                                      .unreadCount = NotificationsState::unreadIn(list)}));
    } catch (...) {
        DebugOutput::write(stateLog(), describeError(std::current_exception()));
        // List and end mark stay, so the next plain load asks again with the same cursor.
        publisher.publish(publisher.state().copyWith(BlocStatus::failure));
        throw;
    }
}

QCoro::Task<> NotificationsBloc::watchNotifications(WatchNotifications, Publisher publisher)
{
    DebugOutput::write(stateLog(), QStringLiteral("Watch notifications started"));
    std::shared_ptr<LiveListStream<NotificationDetails>> stream;
    try {
        // Only a failure to open the stream lands in this catch. It ends the handler, so a new
        // watch event is needed, whereas an error delivered later goes to onError.
        stream =
            std::make_shared<LiveListStream<NotificationDetails>>(m_notifications->watchAllNotifications());
    } catch (...) {
        DebugOutput::write(stateLog(), QStringLiteral("Watch notifications error: ") +
                                           describeError(std::current_exception()));
        publisher.publish(publisher.state().copyWith(BlocStatus::failure));
        co_return;
    }
    const auto onData = [publisher](const QList<NotificationDetails> &items) {
        const NotificationsState &current = publisher.state();
        // A first delivery moves initial to success. A failure stays a failure, since rows from
        // the cache do not show that the failed load has worked since.
        const BlocStatus status =
            current.status == BlocStatus::initial ? BlocStatus::success : current.status;
        // hasReachedMax is left out and so kept: the live query says nothing about further pages.
        return current.copyWith(status, {.data = SharedRecords<NotificationDetails>(items),
                                         .unreadCount = NotificationsState::unreadIn(items)});
    };
    const auto onError = [publisher](std::exception_ptr error) {
        DebugOutput::write(stateLog(), QStringLiteral("Stream error: ") + describeError(error));
        return publisher.state().copyWith(BlocStatus::failure);
    };
    // A named follower: see LiveListStream on temporaries in co_await expressions.
    auto follower = publisher.forEach(stream, onData, onError);
    co_await std::move(follower);
}

QCoro::Task<> NotificationsBloc::restoreState(RestoreNotificationsState, Publisher publisher)
{
    const NotificationsState &current = publisher.state();
    // Status initial makes the next load refresh even without reload, and the end mark must be
    // cleared or that load would return at once.
    publisher.publish(current.copyWith(
        BlocStatus::initial, {.data = SharedRecords<NotificationDetails>(), .hasReachedMax = false}));
    co_return;
}
