#pragma once

#include "api/user_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Another user's profile page: one fetch of the user per page, started when
// the id is first given and shown for the page's whole life.
class UserProfile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's "id"; set once, later values are ignored.
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // The SimpleUser map once loaded.
    Q_PROPERTY(QVariantMap user READ user NOTIFY phaseChanged)

public:
    enum Phase { Loading, Failed, Loaded };
    Q_ENUM(Phase)

    explicit UserProfile(QObject *parent = nullptr);

    const QString &userId() const { return m_userId; }
    void setUserId(const QString &userId);
    Phase phase() const { return m_phase; }
    const QVariantMap &user() const { return m_user; }

signals:
    void userIdChanged();
    void phaseChanged();

private:
    QCoro::Task<> fetch(QString userId);

    UserService m_service;
    QString m_userId;
    Phase m_phase = Loading;
    QVariantMap m_user;
};
