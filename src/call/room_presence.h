#pragma once

#include <QObject>

class LivekitBloc;

// Whether the room holder is connected to a room, known without
// building the holder: the side menu asks it on every start, and building the
// holder would load the media devices before anyone needs them.
class RoomPresence : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool joined READ joined NOTIFY joinedChanged)

public:
    static RoomPresence &instance();

    bool joined() const { return m_joined; }

    // Follows the holder until it goes away.
    void follow(LivekitBloc &holder);

signals:
    void joinedChanged();

private:
    void setJoined(bool joined);

    bool m_joined = false;
};
