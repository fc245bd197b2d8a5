#include "bench_stand_in.h"

#include "core/secure_store.h"

#include <QCoroTask>
#include <QFile>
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
    QFile file(m_folder.filePath(QStringLiteral("bench.env")));
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    file.write(QStringLiteral("API_URL=%1\nSOCKETS_URL=%1\nRAWG_API_URL=%1\nRAWG_IMAGE_URL=%1\nRAWG_API_KEY=bench\n"
                              "SENTRY_DSN=\n")
                   .arg(m_service.baseUrl())
                   .toUtf8());
    return true;
}

QStringList BenchStandIn::clientArguments() const
{
    return {QStringLiteral("--config=") + m_folder.filePath(QStringLiteral("bench.env"))};
}

bool BenchStandIn::storeSession(const QString &username)
{
    const QJsonObject reply =
        m_service
            .call("POST", QStringLiteral("/auth/sign-in"),
                  QJsonObject{{"username", username}, {"password", username + QStringLiteral("-demo-pass")}})
            .toObject();
    const QString token = reply.value(QStringLiteral("token")).toString();
    if (token.isEmpty()) {
        m_error = QStringLiteral("the stand-in refused the sign-in of ") + username;
        return false;
    }
    const SecureStore store;
    const QJsonObject user = reply.value(QStringLiteral("user")).toObject();
    QCoro::waitFor(store.write(QStringLiteral("token"), token));
    QCoro::waitFor(store.write(QStringLiteral("userId"), user.value(QStringLiteral("_id")).toString()));
    QCoro::waitFor(store.write(QStringLiteral("username"), user.value(QStringLiteral("username")).toString()));
    return true;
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
