#pragma once

#include "api/user_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The edit-profile page's logic. Created with the page, it loads the profile
// into the user holder (again after a failure once the live channel connects) and keeps the loaded values for
// the page's fields (they do not follow later changes of the holder; the card does). submit() saves the four
// fields; a second submit while one runs does nothing.
class ProfileEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString name READ name NOTIFY statusChanged)
    Q_PROPERTY(QString username READ username NOTIFY statusChanged)
    Q_PROPERTY(QString email READ email NOTIFY statusChanged)
    Q_PROPERTY(QString image READ image NOTIFY statusChanged)
    // The position of the user's UserAvailability (everyone 0, partners 1, no 2).
    Q_PROPERTY(int availability READ availability NOTIFY statusChanged)

public:
    enum Status { Loading, Loaded, Failed };
    Q_ENUM(Status)

    explicit ProfileEditor(QObject *parent = nullptr);

    Status status() const { return m_status; }
    bool busy() const { return m_busy; }
    QString name() const { return m_user.name; }
    QString username() const { return m_user.username; }
    QString email() const { return m_user.email; }
    QString image() const { return m_user.image; }
    int availability() const { return int(m_user.availability); }

    // Saves the fields the form validated. Success shows the "updated" toast and
    // copies the answer into the user holder; a refusal shows the service's
    // translated alert and the form keeps what was typed.
    Q_INVOKABLE void submit(const QString &name, const QString &username, const QString &email,
                            int availability);

signals:
    void statusChanged();
    void busyChanged();
    void updated();

private:
    static QCoro::Task<> load(QPointer<ProfileEditor> self);
    void loadAgainAfterFailure();
    static QCoro::Task<> save(QPointer<ProfileEditor> self, UpdateUser update);
    void setBusy(bool busy);

    UserService m_service;
    Status m_status = Loading;
    bool m_busy = false;
    User m_user;
};
