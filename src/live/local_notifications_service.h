#pragma once

#include "api/desktop_notifications.h"
#include "api/live_log.h"
#include "core/logger.h"
#include "core/secure_store.h"
#include "live/desktop_notification_client.h"
#include "models/chat.h"
#include "models/connection.h"
#include "models/match.h"

#include <QCoroTask>
#include <QObject>

class RepositoryManager;

// The client's desktop notifications: one per conversation with unread chat
// messages plus a summary while two or more conversations have some, and
// single notices for connection requests and acceptances, match invitations
// and starting matches. The live event channel decides when to show and
// close; this class decides what is shown, in the client's current language,
// which a notification never changes. Every operation is started by its
// caller without waiting and reports its own failures.
class LocalNotificationsService : public QObject, public DesktopNotifications {
    Q_OBJECT

public:
    static constexpr int summaryId = -1;

    // The process's instance over the session bus and this thread's registry.
    static LocalNotificationsService &instance();
    static std::shared_ptr<LocalNotificationsService> shared();

    // `repositories` none: this thread's registry, taken on first use.
    explicit LocalNotificationsService(QDBusConnection bus = QDBusConnection::sessionBus(),
                                       SecureStore store = SecureStore(),
                                       RepositoryManager *repositories = nullptr,
                                       QString recordPath = DesktopNotificationClient::defaultRecordPath(),
                                       QObject *parent = nullptr);

    QCoro::Task<> initialize() override;
    QCoro::Task<> displayRoomMessage(ChatMessage message);
    QCoro::Task<> requestConnection(ConnectionRequest request);
    QCoro::Task<> requestAccepted(AcceptedConnection connection);
    QCoro::Task<> displayMatchReady(MatchReady ready);
    QCoro::Task<> displayInvitation(Invitation invitation);
    QCoro::Task<> deleteRoomMessages(QString conversationId);
    QCoro::Task<> deleteAllNotifications();

    // The id of a conversation's chat notification: the same for the same
    // conversation in every run, non-negative, within 31 bits, never -1.
    static int conversationNotificationId(const QString &conversationId);
    // How many conversations and messages wait in the buffer.
    int bufferedConversations() const { return int(m_roomMessages.size()); }
    Logger &logger() { return m_logger; }
    DesktopNotificationClient &client() { return m_client; }

signals:
    // A notification's default action was invoked; `payload` says what it is about.
    void notificationClicked(const QString &payload);

private:
    RepositoryManager &repositories();
    QCoro::Task<> showRoomMessage(ChatMessage message);
    QCoro::Task<QString> chatTitle(ChatMessage message, QString author);
    QCoro::Task<> logTitleDebug(ChatMessage message, QString currentUserId);
    // The refresh after a close shows the application's own icon instead of a picture.
    QCoro::Task<> showSummary(std::optional<NotificationImage> image, bool refreshed);
    QCoro::Task<> updateSummaryNotification();
    QCoro::Task<> showInvitation(Invitation invitation);
    QList<ChatMessage> *groupOf(const QString &conversationId);
    qsizetype bufferedMessageCount() const;
    static int epochSecondsId();

    DesktopNotificationClient m_client;
    SecureStore m_store;
    RepositoryManager *m_repositories;
    QString m_recordPath;
    Logger m_logger{liveLog(), QStringLiteral("notifications")};
    // One group per conversation, in order of its first message; memory only.
    QList<QList<ChatMessage>> m_roomMessages;
};
