#include "bench_stand_in.h"

#include "core/secure_store.h"
#include "peers/stand_in_client.h"
#include "peers/stand_in_data.h"
#include "peers/task_wait.h"

BenchStandIn::BenchStandIn()
{
    if (qEnvironmentVariableIsEmpty("QUORVANE_SOURCE_DIR"))
        qputenv("QUORVANE_SOURCE_DIR", QUORVANE_BENCH_SOURCE_DIR);
}

BenchStandIn::~BenchStandIn()
{
    forgetSession();
}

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

void BenchStandIn::forgetSession()
{
    TaskWait::finish(SecureStore().deleteAll());
}

QString BenchStandIn::userIdOf(const QString &username)
{
    return StandInData::userId(m_data, username);
}

QString BenchStandIn::friendshipOf(const QString &firstUserId, const QString &secondUserId)
{
    return StandInData::friendshipId(m_data, firstUserId, secondUserId);
}

void BenchStandIn::emitTo(const QString &userId, const QString &event, const QJsonArray &arguments)
{
    m_service.call("POST", QStringLiteral("/__test/live/emit"),
                   QJsonObject{{"event", event}, {"args", arguments}, {"user", userId}});
}
