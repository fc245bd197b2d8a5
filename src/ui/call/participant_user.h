#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A tile's user record, looked up by the participant's identity in the cache
// when it is set and whenever it changes; unknown until the lookup succeeds
// (a failed lookup leaves it unknown).
class ParticipantUser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(bool known READ known NOTIFY userChanged)
    Q_PROPERTY(QString name READ name NOTIFY userChanged)
    Q_PROPERTY(QString username READ username NOTIFY userChanged)
    Q_PROPERTY(QString image READ image NOTIFY userChanged)
    Q_PROPERTY(QString thumb READ thumb NOTIFY userChanged)

public:
    using QObject::QObject;

    QString identity() const { return m_identity; }
    void setIdentity(const QString &identity);
    bool known() const { return m_known; }
    QString name() const { return m_name; }
    QString username() const { return m_username; }
    QString image() const { return m_image; }
    QString thumb() const { return m_thumb; }

signals:
    void identityChanged();
    void userChanged();

private:
    static QCoro::Task<> lookUp(QPointer<ParticipantUser> self, QString identity);

    QString m_identity;
    bool m_known = false;
    QString m_name;
    QString m_username;
    QString m_image;
    QString m_thumb;
};
