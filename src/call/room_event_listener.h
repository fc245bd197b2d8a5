#pragma once

#include <QJsonObject>
#include <QMetaObject>
#include <QString>

#include <functional>

class Logger;
class RoomClient;

// Follows one room's events for LivekitBloc: logs them and asks for a state
// update or an end of the room where they change what the room page shows.
// Stops following when destroyed or disposed.
class RoomEventListener {
public:
    struct Reactions {
        std::function<void()> update;
        // The room was disconnected by the server or the network.
        std::function<void()> ended;
    };

    RoomEventListener(RoomClient &room, Logger &logger, Reactions reactions);
    ~RoomEventListener();
    RoomEventListener(const RoomEventListener &) = delete;
    RoomEventListener &operator=(const RoomEventListener &) = delete;

    void dispose();

private:
    void onEvent(const QString &name, const QJsonObject &details);
    void onDisconnected(const QJsonObject &details);

    Logger &m_logger;
    Reactions m_reactions;
    QMetaObject::Connection m_connection;
};
