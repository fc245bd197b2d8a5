#include "bench_stand_in.h"

#include "bench_driver.h"

#include "core/secure_store.h"
#include "peers/stand_in_client.h"
#include "peers/stand_in_data.h"
#include "peers/task_wait.h"

#include <QCoreApplication>

BenchStandIn::BenchStandIn()
{
    // The process takes the client's names, so that the keyring entries and
    // the cache file it writes are the ones the measured client reads.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvane"));
    // A directory already set in the environment wins over the built-in one.
    if (qEnvironmentVariableIsEmpty("QUORVANE_SOURCE_DIR"))
        qputenv("QUORVANE_SOURCE_DIR", QUORVANE_BENCH_SOURCE_DIR);
}

BenchStandIn::~BenchStandIn()
{
    forgetSession();
}

namespace {

// An empty error counts as success and gives true; other text is printed and gives false, so
// callers can return the result directly.
bool saidIfFailed(const QString &error)
{
    if (error.isEmpty())
        return true;
    BenchDriver::out() << error << "\n";
    BenchDriver::out().flush();
    return false;
}

} // namespace

bool BenchStandIn::start()
{
    if (!m_service.start())
        return saidIfFailed(m_service.errorText());
    m_data = m_service.data();
    return saidIfFailed(StandInClient::writeConfiguration(
        m_service, m_folder.filePath(QStringLiteral("bench.env")), QStringLiteral("bench")));
}

QStringList BenchStandIn::clientArguments() const
{
    // Names the file start() writes. The folder is deleted with this object, so a client has to
    // run while the object lives.
    return {QStringLiteral("--config=") + m_folder.filePath(QStringLiteral("bench.env"))};
}

bool BenchStandIn::storeSession(const QString &username)
{
    return saidIfFailed(StandInClient::storeSession(m_service, username));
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

QJsonValue BenchStandIn::call(const QByteArray &method, const QString &path, const QJsonValue &body,
                              const QByteArray &token)
{
    return m_service.call(method, path, body, token);
}

void BenchStandIn::emitTo(const QString &userId, const QString &event, const QJsonArray &arguments)
{
    m_service.call("POST", QStringLiteral("/__test/live/emit"),
                   QJsonObject{{"event", event}, {"args", arguments}, {"user", userId}});
}
