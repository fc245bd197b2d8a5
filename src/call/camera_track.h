#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// One local camera track. start() and stop() return at once; a camera that
// cannot be opened reports failed() and stays inactive. A stopped track can be
// started again. Deleting the track stops it.
class CameraTrack : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString deviceId() const = 0;
    virtual bool isActive() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Where the frames go: a QVideoSink; null or any other object shows nothing.
    virtual void setVideoSink(QObject *sink) = 0;

signals:
    void activeChanged(bool active);
    void failed(const QString &message);
};
