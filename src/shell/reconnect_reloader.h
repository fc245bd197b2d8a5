#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class LiveEventSubscription;
class PlatformGamesBloc;

// The signed-in session's lists come back by themselves: every connection of
// the live channel is the sign that the service answers again, so at each one
// the profile, when it is not yet confirmed and no request for it runs, is asked
// for again, and every process-wide list whose last load failed (direct chats,
// friends, the selected match tab, notifications, the home's platforms) loads
// again. A refused profile (401, 403) signs out and leads to "/login"; another
// failure waits for the next connection.
class ReconnectReloader : public QObject {
    Q_OBJECT

public:
    using Subscriber = std::function<std::unique_ptr<LiveEventSubscription>(const QString &event)>;

    // Follows the locator's live channel.
    explicit ReconnectReloader(QObject *parent = nullptr);
    ReconnectReloader(Subscriber subscriber, PlatformGamesBloc &platformGames, QObject *parent);
    ~ReconnectReloader() override;

signals:
    // A connection arrived and the failed lists were asked again.
    void reloaded();

private:
    void reload();
    QCoro::Task<> confirmProfile();
    void reloadFailedLists(bool withPlatforms);

    std::unique_ptr<LiveEventSubscription> m_connections;
    PlatformGamesBloc &m_platformGames;
};
