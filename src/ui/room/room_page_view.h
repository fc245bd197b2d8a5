#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class LivekitBloc;

// The room page's logic: what it shows for the holder's status, the leave
// one second after an error (sent only while the page still exists, and then
// back to the previous page), and a toast for each device chosen in the media
// settings that the join did not find (once per join, by the first room page
// that sees it).
class RoomPageView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)

public:
    enum Mode { Waiting, Disconnected, Connecting, Room, Failed };
    Q_ENUM(Mode)

    static constexpr int errorLeaveMilliseconds = 1000;
    static constexpr int missingDeviceToastMilliseconds = 6000;

    explicit RoomPageView(QObject *parent = nullptr);

    Mode mode() const { return m_mode; }

signals:
    void modeChanged();

private:
    void refresh();
    void leaveAfterError();
    void showMissingDevices();

    QPointer<LivekitBloc> m_holder;
    Mode m_mode = Waiting;
    QTimer m_errorLeave;
};
