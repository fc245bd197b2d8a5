#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The swipe to delete of one notification card. A finished swipe takes the
// card away at once and sends one deletion; further swipes while it is away
// send nothing. The cached row goes when the service acknowledges; a refusal
// brings the card back with an error toast.
class InvitationSwipeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QString notificationId READ notificationId WRITE setNotificationId NOTIFY notificationIdChanged)
    // The card is off the list, waiting for the service.
    Q_PROPERTY(bool away READ away NOTIFY awayChanged)

public:
    explicit InvitationSwipeController(QObject *parent = nullptr);

    const QString &notificationId() const { return m_notificationId; }
    void setNotificationId(const QString &notificationId);
    bool away() const { return m_away; }

    Q_INVOKABLE void swiped();

signals:
    void notificationIdChanged();
    void awayChanged();

private:
    void refused(const QString &notificationId);
    void setAway(bool away);

    QString m_notificationId;
    bool m_away = false;
};
