#pragma once

#include "models/enumerations.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ChatHistoryRows;
class LiveEventSubscription;
class MessageBloc;
class PagingZone;

// The history of the conversation a chat shows, over a message holder: the
// rows the chat's list shows, the older page asked when the reader nears the
// oldest message, and a page that failed asked again on request or once the
// live channel connects. Both the direct chat and the match room build their
// history on it; what a chat tells the live channel is its own.
class ChatHistorySession : public QObject {
    Q_OBJECT

public:
    // Follows one bus event of the live channel; dropping the subscription ends it.
    using Subscriber = std::function<std::unique_ptr<LiveEventSubscription>(const QString &)>;

    ChatHistorySession(MessageBloc &bloc, ChatMessageType type, const Subscriber &subscriber,
                       QObject *parent);
    ~ChatHistorySession() override;

    MessageBloc &bloc() const { return m_bloc; }
    ChatHistoryRows *rows() const { return m_rows; }
    // Asks for the room's first page and follows its new messages.
    void open(const QString &room);
    // Stops paging the room and empties the holder.
    void close();
    bool isOpen() const { return m_open; }
    // A page failed while messages are shown.
    bool pageFailed() const;
    // Asks again for the page that failed.
    void retryOlderPage();

signals:
    // The holder's state changed.
    void changed();
    // The reader reached the oldest loaded message, before its older page is asked.
    void oldestReached();

private:
    MessageBloc &m_bloc;
    ChatMessageType m_type;
    ChatHistoryRows *m_rows;
    PagingZone *m_paging;
    // "connected_socket": the service answers again.
    std::unique_ptr<LiveEventSubscription> m_connected;
    QString m_room;
    bool m_open = false;
};
