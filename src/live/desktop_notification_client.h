#pragma once

#include "core/application_id.h"
#include "live/notification_image.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

class QDBusError;
class QDBusMessage;
class QDBusPendingCallWatcher;

// What one desktop notification shows and carries.
struct NotificationContent {
    enum class Urgency : uchar { low = 0, normal = 1, critical = 2 };

    // Always drawn as written: servers show the summary as plain text.
    QString title;
    QString body;
    Urgency urgency = Urgency::normal;
    // The freedesktop category ("im.received", "presence", ...); empty for none.
    QString category;
    std::optional<NotificationImage> image;
    // Empty except where a notification names an icon of its own.
    QString appIcon;
    // The label of the one default action; empty takes the client's default label.
    QString actionLabel;
    // Handed back when the notification is clicked; empty for none.
    QString payload;
};

// The client side of the freedesktop notification service on the session bus.
// Callers choose their own notification ids; the client remembers, per id, the
// service's id (so showing an id again replaces it on screen), the payload (so
// a click can be answered) and the unique bus name of the server that gave the
// id. The ids and names of the newest `recordLimit` go to a file only the
// user can read, for the next run to withdraw them; payloads stay in memory,
// as a click reaches only the run that raised the notification. A server's ids mean something only to
// that server: once another one owns the service (a restart starts its ids
// again), every id of the earlier one is forgotten, never reused.
//
// The calls for one id take effect one after another, in the order they were
// made: a cancel or a replacement made while the server has not answered the
// Notify call yet waits for that answer, then closes or replaces the id the
// server gave, so one id never has two notifications on screen. A show still
// waiting for its turn when a later show of the same id comes is dropped
// unsent, and its content (an icon of a quarter of a megabyte) let go at once:
// the later one would replace it on screen straight away, and a flood of
// notifications under one id would otherwise hold every icon until the server
// had been sent each. A Notify answered only after the client stopped waiting
// has its notification closed as soon as the answer comes.
class DesktopNotificationClient : public QObject {
    Q_OBJECT

public:
    // The basename of the packaged desktop file.
    static inline const QString desktopEntry = ApplicationId::name;
    // What a notification shows of a title and a text that other people wrote:
    // a message of a megabyte would cost the server as much to lay out as the chat.
    static constexpr qsizetype titleLimit = 120;
    static constexpr qsizetype bodyLimit = 400;
    static constexpr qsizetype recordLimit = 256;

    explicit DesktopNotificationClient(QDBusConnection bus = QDBusConnection::sessionBus(),
                                       QObject *parent = nullptr);

    // Connects to the service's signals, follows which server owns the service,
    // reads the record an earlier run left and withdraws this run's
    // notifications when the application quits. A second call has no effect.
    void initialize(const QString &defaultActionLabel, const QString &recordPath = defaultRecordPath());
    bool isInitialized() const { return m_initialized; }

    // A server sends a click only to the bus name that raised the notification,
    // so the notifications of an earlier run could no longer be answered: those
    // the same server still holds are closed, and every earlier one forgotten.
    QCoro::Task<> withdrawEarlierRun();
    // Also learns whether bodies are drawn as markup: `show` then escapes the body.
    QCoro::Task<QStringList> capabilities();
    QCoro::Task<> show(int id, NotificationContent content);
    // Closes the notification shown under `id`; an unknown id does nothing.
    QCoro::Task<> cancel(int id);
    // Closes every notification of this application still known to be on screen.
    QCoro::Task<> cancelAll();
    // Closes every notification of this run and waits briefly for the server's
    // answers, for the end of the process; one the server did not confirm stays
    // in the record for the next start.
    void withdrawAll();

    std::optional<uint> serviceIdOf(int id) const;
    // How long `show` waits for the server's answer (D-Bus's own default
    // unless changed); a notification whose id comes later is closed.
    void setAnswerLimit(std::chrono::milliseconds limit) { m_answerLimit = limit; }
    static QString defaultRecordPath();

signals:
    // The default action of one of this application's notifications was invoked.
    void activated(const QString &payload);

private slots:
    void onActionInvoked(uint serviceId, const QString &action, const QDBusMessage &signal);
    void onNotificationClosed(uint serviceId, uint reason, const QDBusMessage &signal);
    void onServerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    struct Shown {
        uint serviceId = 0;
        QString payload;
        // The unique bus name of the server that gave `serviceId`.
        QString server;
        // Larger for a later show.
        quint64 sequence = 0;
    };
    struct Recorded {
        int id = 0;
        Shown shown;
    };
    // The calls for one id, served in the order of their tickets.
    struct Turns {
        quint64 issued = 0;
        quint64 serving = 0;
        // The timer each waiting call sleeps on, by its ticket, started once
        // when that call's turn comes.
        QHash<quint64, QTimer *> gates;
        // The one show that waits behind the others, and its ticket.
        quint64 waitingTicket = 0;
        std::optional<NotificationContent> waitingShow;
    };
    // Ends the turn of a call for `id` however the call ends.
    struct TurnEnd {
        QPointer<DesktopNotificationClient> client;
        int id = 0;
        ~TurnEnd();
    };
    // Waits until the calls for `id` made before this one have ended; false
    // when the client went meanwhile.
    QCoro::Task<bool> awaitTurn(int id);
    void endTurn(int id);
    QCoro::Task<> showNow(int id, NotificationContent content);
    QCoro::Task<> cancelNow(int id);
    QCoro::Task<std::optional<QDBusMessage>> notifyWithin(QDBusMessage message);
    void closeLate(QDBusPendingCallWatcher *late);
    std::optional<int> idOfService(uint serviceId, const QString &server) const;
    QDBusMessage notifyMessage(const QString &destination, uint replaces, const NotificationContent &content,
                               bool markup) const;
    static QDBusMessage closeMessage(const Shown &shown);
    static bool isGone(const QDBusError &error);
    QCoro::Task<bool> bodyIsMarkup();
    QCoro::Task<QString> currentServer();
    void loadRecord();
    void saveRecord() const;

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_initialized = false;
    QString m_defaultActionLabel;
    QString m_recordPath;
    QHash<int, Shown> m_shown;
    quint64 m_nextSequence = 0;
    QHash<int, Turns> m_turns;
    // What the record of an earlier run holds until it is withdrawn.
    QList<Recorded> m_earlier;
    // Whether the service draws markup in a body ("body-markup"); none until asked.
    std::optional<bool> m_bodyMarkup;
    std::chrono::milliseconds m_answerLimit{25000};
};
