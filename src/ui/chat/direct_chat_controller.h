#pragma once

#include "live/live_commands.h"
#include "models/enumerations.h"
#include "models/shown_text.h"
#include "models/user.h"
#include "ui/chat/chat_history_rows.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ChatHistorySession;
class LiveEventSubscription;

// One direct conversation on screen: finds the friendship (its id is the room),
// closes the room's desktop notification, then owns the room's own message
// holder for as long as the conversation is shown, keeps the live channel's
// open room while its page shows, and pages older messages when the reader
// scrolls near the top.
// A page that fails keeps every message shown: it is asked again on request
// or once the live channel connects.
// A new user leaves the old room and drops its holder before the lookup of the
// new one starts, so the old rows never show under the new header.
class DirectChatController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A ChatUser, or a map with "_id" (or "id"), "name", "thumb", "username".
    Q_PROPERTY(QVariant user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(bool validUser READ validUser NOTIFY userChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY userChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(QString userThumb READ userThumb NOTIFY userChanged)
    Q_PROPERTY(QString userUsername READ userUsername NOTIFY userChanged)
    Q_PROPERTY(Lookup lookup READ lookup NOTIFY lookupChanged)
    Q_PROPERTY(QString room READ room NOTIFY lookupChanged)
    // The history of the current room; null until the friendship is known.
    Q_PROPERTY(ChatHistoryRows *messages READ messages NOTIFY lookupChanged)
    Q_PROPERTY(History history READ history NOTIFY historyChanged)
    // A page failed while messages are shown: they stay, with a retry above them.
    Q_PROPERTY(bool pageFailed READ pageFailed NOTIFY historyChanged)
    // Whether the page shows. A covered conversation keeps its history but is
    // not the live channel's open room, so its messages raise desktop
    // notifications; shown again, it is the open room once more, which closes them.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    enum Lookup { NoUser, Finding, NotFound, Found };
    Q_ENUM(Lookup)
    // What the history shows: Failed (a failed load, nothing to show),
    // Initial (nothing yet), Loaded (the messages, or "Say hi" when none).
    enum History { Initial, Loaded, Failed };
    Q_ENUM(History)

    // A bus command: name and data.
    using Command = std::function<void(const QString &, const QVariant &)>;
    // Follows one bus event of the live channel; dropping the subscription ends it.
    using Subscriber = std::function<std::unique_ptr<LiveEventSubscription>(const QString &)>;

    explicit DirectChatController(QObject *parent = nullptr);
    DirectChatController(Command command, Subscriber subscriber, QObject *parent);
    ~DirectChatController() override;

    // The ChatUser in a route's extra object or a QML map; none for anything else.
    static std::optional<ChatUser> chatUserOf(const QVariant &value);

    QVariant user() const { return m_user ? QVariant::fromValue(*m_user) : QVariant(); }
    void setUser(const QVariant &value);
    bool validUser() const { return m_user.has_value(); }
    QString userId() const { return m_user ? m_user->id : QString(); }
    QString userName() const { return m_user ? ShownText::cut(m_user->name) : QString(); }
    QString userThumb() const { return m_user ? m_user->thumb : QString(); }
    QString userUsername() const { return m_user ? ShownText::cut(m_user->username) : QString(); }
    Lookup lookup() const { return m_lookup; }
    QString room() const { return m_room; }
    ChatHistoryRows *messages() const;
    History history() const;
    // The history's rule over the holder's status and whether it holds no message.
    static History historyFor(BlocStatus status, bool empty);
    bool pageFailed() const;
    // Asks again for the page that failed.
    Q_INVOKABLE void retryOlderPage();
    bool shown() const { return m_shown; }
    void setShown(bool shown);

signals:
    void shownChanged();
    void userChanged();
    void lookupChanged();
    void historyChanged();

private:
    QCoro::Task<> findConversation(ChatUser user, quint64 generation);
    void openRoom(const QString &room);
    // Leaves the live channel's room and ends the room's holder; `announce` is
    // false while the controller itself goes away.
    void closeRoom(bool announce);
    // The live channel's open room: the room, or none.
    void joinRoom();
    void leaveRoom();
    void setLookup(Lookup lookup);

    LiveCommands m_commands;
    Subscriber m_subscriber;
    std::optional<ChatUser> m_user;
    Lookup m_lookup = NoUser;
    QString m_room;
    // The room's history over the room's own message holder; none until the
    // friendship is known.
    ChatHistorySession *m_history = nullptr;
    bool m_shown = true;
    // Counts the users asked for: a lookup for an earlier one is dropped.
    quint64 m_generation = 0;
};
