#pragma once

#include "core/logger.h"
#include "ui/components/view_log.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class LivekitBloc;
class RoomClient;

// The side menu's call entry: shown while the room is connected and has its
// local participant; switches the microphone and camera, leaves without a
// confirmation and reopens the room page.
class ActiveCallView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool microphoneOn READ microphoneOn NOTIFY changed)
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY changed)

public:
    explicit ActiveCallView(QObject *parent = nullptr);

    bool shown() const;
    bool microphoneOn() const;
    bool cameraOn() const;

    Q_INVOKABLE void toggleMicrophone();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void openRoom();

    Logger &logger() { return m_logger; }

signals:
    void changed();

private:
    RoomClient *room() const;
    void followRoom();

    QPointer<LivekitBloc> m_holder;
    QPointer<RoomClient> m_followed;
    Logger m_logger{uiLog(), QStringLiteral("ActiveCallControls")};
};
