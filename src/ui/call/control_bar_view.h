#pragma once

#include "core/logger.h"
#include "ui/components/view_log.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class LivekitBloc;
class RoomClient;

// The room's control bar: microphone, audio output, camera, camera position,
// screen share and leave. It acts on the room client directly; only the leave
// goes through the holder. Looks follow every participant change, whoever made
// it (also the side menu).
class ControlBarView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool microphoneMuted READ microphoneMuted NOTIFY changed)
    Q_PROPERTY(bool cameraEnabled READ cameraEnabled NOTIFY changed)
    Q_PROPERTY(bool sharingScreen READ sharingScreen NOTIFY changed)
    Q_PROPERTY(bool cameraBack READ cameraBack NOTIFY changed)
    Q_PROPERTY(QVariantList audioInputs READ audioInputs NOTIFY changed)
    Q_PROPERTY(QVariantList audioOutputs READ audioOutputs NOTIFY changed)
    Q_PROPERTY(QVariantList videoInputs READ videoInputs NOTIFY changed)
    Q_PROPERTY(QString selectedAudioInput READ selectedAudioInput NOTIFY changed)
    Q_PROPERTY(QString selectedAudioOutput READ selectedAudioOutput NOTIFY changed)
    Q_PROPERTY(QString selectedVideoInput READ selectedVideoInput NOTIFY changed)
    // The screens the picker offers: {"id", "name", "width", "height"}. The
    // browser engine captures whole screens only, and always the one the
    // window system lists first, its primary screen, whichever a page asks
    // for: the picker offers that screen alone, and no windows.
    Q_PROPERTY(QVariantList screens READ screens CONSTANT)

public:
    explicit ControlBarView(QObject *parent = nullptr);

    bool microphoneMuted() const;
    bool cameraEnabled() const;
    bool sharingScreen() const;
    bool cameraBack() const { return m_cameraBack; }
    QVariantList audioInputs() const;
    QVariantList audioOutputs() const;
    QVariantList videoInputs() const;
    QString selectedAudioInput() const;
    QString selectedAudioOutput() const;
    QString selectedVideoInput() const;
    QVariantList screens() const;

    Q_INVOKABLE void toggleMicrophone();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void toggleCameraPosition();
    // kind is "audioinput", "audiooutput" or "videoinput".
    Q_INVOKABLE void selectDevice(const QString &kind, const QString &deviceId);
    // A cancelled picker passes an empty id.
    Q_INVOKABLE void shareScreen(const QString &sourceId);
    Q_INVOKABLE void stopScreenShare();
    // After the leave dialog answered "Disconnect".
    Q_INVOKABLE void leave();

    Logger &logger() { return m_logger; }

signals:
    void changed();

private:
    RoomClient *room() const;
    void followRoom();
    QCoro::Task<> switchPosition(QPointer<RoomClient> room, bool back);
    QCoro::Task<> select(QPointer<RoomClient> room, QString kind, QString deviceId);
    QCoro::Task<> publishScreen(QPointer<RoomClient> room, QString sourceId);
    QCoro::Task<> unpublishScreen(QPointer<RoomClient> room);

    QPointer<LivekitBloc> m_holder;
    QPointer<RoomClient> m_followed;
    Logger m_logger{uiLog(), QStringLiteral("ControlsWidget")};
    bool m_cameraBack = false;
};
