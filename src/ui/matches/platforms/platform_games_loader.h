#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

// The platform-games page: the first online games of one platform from the games
// database. The page shows one slot per game once they arrive; a failed request
// leaves it loading (the games-database client logs the failure).
class PlatformGamesLoader : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The route's platform id, as text.
    Q_PROPERTY(QString platform READ platform WRITE setPlatform NOTIFY loadedChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(int count READ count NOTIFY loadedChanged)

public:
    using QObject::QObject;

    QString platform() const { return m_platform; }
    void setPlatform(const QString &platform) { m_platform = platform; }
    bool loaded() const { return m_loaded; }
    int count() const { return m_count; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void loadedChanged();

private:
    QCoro::Task<> load(QString platform);

    QString m_platform;
    bool m_loaded = false;
    int m_count = 0;
};
