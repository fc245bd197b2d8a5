/*
 * Joins a message holder, its row model and a paging zone into one chat history. open remembers
 * the room, fetches it and watches it; from then on the zone's requests emit oldestReached and
 * fetch again, and a connect event repeats the fetch if the holder stands at failure. After close,
 * m_open keeps both from fetching.
 */
#include "ui/chat/chat_history_session.h"

#include "live/live_event_bus.h"
#include "state/chats/message_bloc.h"
#include "ui/chat/chat_history_rows.h"
#include "ui/components/paging_zone.h"

ChatHistorySession::ChatHistorySession(MessageBloc &bloc, ChatMessageType type, const Subscriber &subscriber,
                                       QObject *parent)
    : QObject(parent)
    , m_bloc(bloc)
    , m_type(type)
    , m_rows(new ChatHistoryRows(this))
    , m_paging(new PagingZone(
          [this] {
              emit oldestReached();
              retryOlderPage();
          },
          this))
    , m_connected(subscriber(QStringLiteral("connected_socket")))
{
    m_paging->serve(m_bloc.roomMessages(), [this] {
        // Paging waits until the first page has brought rows, and ends with the last page or with
        // close.
        return m_open && !m_bloc.hasReachedMax() && m_bloc.roomMessages()->rowCount() > 0;
    });
    m_rows->setSourceModel(m_bloc.roomMessages());
    connect(&m_bloc, &StateHolderBase::stateChanged, this, &ChatHistorySession::changed);
    connect(m_connected.get(), &LiveEventSubscription::received, this, [this] {
        if (m_bloc.status() == BlocStatus::failure)
            retryOlderPage();
    });
}

ChatHistorySession::~ChatHistorySession() = default;

void ChatHistorySession::open(const QString &room)
{
    m_room = room;
    m_open = true;
    m_bloc.fetch(room, m_type);
    m_bloc.watch(room);
}

void ChatHistorySession::close()
{
    // Cleared before restore, so that whatever the emptied holder sets off finds the session
    // closed.
    m_open = false;
    m_bloc.restore();
}

bool ChatHistorySession::pageFailed() const
{
    // A failure without rows concerns the first page and is not counted here.
    return m_open && m_bloc.status() == BlocStatus::failure && m_bloc.roomMessages()->rowCount() > 0;
}

void ChatHistorySession::retryOlderPage()
{
    if (m_open)
        m_bloc.fetch(m_room, m_type);
}
