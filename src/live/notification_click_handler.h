#pragma once

#include "core/secure_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class LiveShellHooks;
class LocalNotificationsService;
class Logger;
class RepositoryManager;

// Opens the screen a clicked desktop notification is about. The payload's
// kind is told by which reading succeeds first: a cached match row, a
// connection request, an accepted connection, a chat message. Every click
// also brings the window forward, so one hidden in the tray shows the page
// it opened.
class NotificationClickHandler : public QObject {
    Q_OBJECT

public:
    // Follows the clicks of `notifications`, which must outlive the handler
    // (its logger takes the handler's lines), as must `shell`.
    // `repositories` none: this thread's registry.
    NotificationClickHandler(LocalNotificationsService &notifications, LiveShellHooks &shell,
                             SecureStore store = SecureStore(), RepositoryManager *repositories = nullptr,
                             QObject *parent = nullptr);

    // One click with the clicked notification's payload (empty for none).
    // Never fails: a payload of no known kind, or one whose rows cannot be
    // read, opens nothing and reaches the uncaught-error handling.
    QCoro::Task<> onDidReceiveNotificationResponse(QString payload);

private:
    RepositoryManager &repositories();
    bool openMatch(const QString &payload);
    bool openConnectionRequest(const QString &payload);
    QCoro::Task<bool> openAcceptedConnection(QString payload);
    QCoro::Task<> openChat(QString payload);

    LiveShellHooks *m_shell;
    Logger &m_logger;
    SecureStore m_store;
    RepositoryManager *m_repositories;
};
