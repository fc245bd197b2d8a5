#include "bench_stand_in.h"

#include "core/secure_store.h"
#include "peers/stand_in_client.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QSet>

BenchStandIn::BenchStandIn()
{
    if (qEnvironmentVariableIsEmpty("QUORVANE_SOURCE_DIR"))
        qputenv("QUORVANE_SOURCE_DIR", QUORVANE_BENCH_SOURCE_DIR);
}

BenchStandIn::~BenchStandIn() { forgetSession(); }

bool BenchStandIn::start()
{
    if (!m_service.start()) {
        m_error = m_service.errorText();
        return false;
    }
    m_data = m_service.data();
    m_error = StandInClient::writeConfiguration(m_service, m_folder.filePath(QStringLiteral("bench.env")),
                                                QStringLiteral("bench"));
    return m_error.isEmpty();
}

QStringList BenchStandIn::clientArguments() const
{
    return {QStringLiteral("--config=") + m_folder.filePath(QStringLiteral("bench.env"))};
}

bool BenchStandIn::storeSession(const QString &username)
{
    m_error = StandInClient::storeSession(m_service, username);
    return m_error.isEmpty();
}

void BenchStandIn::forgetSession() { QCoro::waitFor(SecureStore().deleteAll()); }

QJsonObject BenchStandIn::userNamed(const QString &username)
{
    for (const QJsonValue &user : m_data.value(QStringLiteral("users")).toArray()) {
        if (user.toObject().value(QStringLiteral("username")).toString() == username)
            return user.toObject();
    }
    return {};
}

QString BenchStandIn::userIdOf(const QString &username)
{
    return userNamed(username).value(QStringLiteral("_id")).toString();
}

QString BenchStandIn::friendshipOf(const QString &firstUserId, const QString &secondUserId)
{
    for (const QJsonValue &value : m_data.value(QStringLiteral("friendships")).toArray()) {
        const QJsonObject friendship = value.toObject();
        const QSet<QString> pair{friendship.value(QStringLiteral("user1")).toString(),
                                 friendship.value(QStringLiteral("user2")).toString()};
        if (pair == QSet<QString>{firstUserId, secondUserId})
            return friendship.value(QStringLiteral("_id")).toString();
    }
    return {};
}
