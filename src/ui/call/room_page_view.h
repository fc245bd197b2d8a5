#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class LivekitBloc;

// The room page's logic: what it shows for the holder's status, the leave
// one second after an error (sent only while the page still exists, and then
// back to the previous page once the page shows: a page covered by another one
// must not pop the page on top), and a toast for each device chosen in the media
// settings that the join did not find (once per join, by the first room page
// that sees it).
class RoomPageView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    enum Mode { Waiting, Disconnected, Connecting, Room, Failed };
    Q_ENUM(Mode)

    static constexpr int errorLeaveMilliseconds = 1000;
    static constexpr int missingDeviceToastMilliseconds = 6000;

    explicit RoomPageView(QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    bool shown() const { return m_shown; }
    void setShown(bool shown);

signals:
    void modeChanged();
    void shownChanged();

private:
    void refresh();
    void leaveAfterError();
    void goBack();
    void showMissingDevices();

    QPointer<LivekitBloc> m_holder;
    Mode m_mode = Waiting;
    bool m_shown = true;
    bool m_backWhenShown = false;
    QTimer m_errorLeave;
};
