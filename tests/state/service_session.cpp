#include "state/service_session.h"

#include "core/configuration.h"
#include "core/secure_store.h"
#include "peers/task_wait.h"

#include <QCoroTask>
#include <QJsonArray>

bool ServiceSession::start()
{
    if (!m_server.start()) {
        return false;
    }
    Configuration::instance().loadFromText(QStringLiteral("API_URL=") + m_server.baseUrl());
    return true;
}

QJsonObject ServiceSession::signIn(const QString &username)
{
    const QJsonObject reply =
        m_server
            .call("POST", QStringLiteral("/auth/sign-in"),
                  QJsonObject{{"username", username}, {"password", username + QStringLiteral("-demo-pass")}})
            .toObject();
    // A reply without these fields gives an empty token and an empty user record rather than an
    // error here.
    m_token = reply.value(QStringLiteral("token")).toString().toUtf8();
    const QJsonObject user = reply.value(QStringLiteral("user")).toObject();
    const SecureStore store;
    QTASK_VALUE(store.write(QStringLiteral("token"), QString::fromUtf8(m_token)));
    QTASK_VALUE(store.write(QStringLiteral("userId"), user.value(QStringLiteral("_id")).toString()));
    return user;
}

int ServiceSession::requestCount(const QString &method, const QString &pathPrefix)
{
    int count = 0;
    for (const QJsonValue &request : m_server.requests()) {
        const QJsonObject entry = request.toObject();
        // The method must match exactly, the path only at its start: "/messages" counts both
        // "/messages/users" and "/messages/chat".
        if (entry.value(QStringLiteral("method")).toString() == method &&
            entry.value(QStringLiteral("path")).toString().startsWith(pathPrefix)) {
            ++count;
        }
    }
    return count;
}

void ServiceSession::failRequests(const QString &method, const QString &path, int status)
{
    m_server.addFault({{"method", method},
                       {"path", path},
                       {"status", status},
                       {"body", QJsonObject{{"message", "INTERNAL_ERROR"}, {"statusCode", status}}}});
}

void ServiceSession::stallOnce(const QString &method, const QString &path)
{
    m_server.addFault({{"method", method}, {"path", path}, {"silent", true}, {"times", 1}});
}

bool ServiceSession::createMatches(int count)
{
    for (int i = 0; i < count; ++i) {
        // The index is the minute of the date, so match 7 is at 10:07 and the matches sort in
        // creation order; a count up to 60 keeps the minute valid.
        const QJsonObject body{
            {"title", QStringLiteral("Extra %1").arg(i)},
            {"description", ""},
            {"date", QStringLiteral("2031-01-01T10:%1:00.000Z").arg(i, 2, 10, QLatin1Char('0'))},
            {"inviteds", QJsonArray{}},
            {"game", 3498},
            {"platform", 4},
            {"duration", 30},
            {"lanEnabled", false}};
        if (!m_server.call("POST", "/match/create", body, m_token).toObject().contains("_id"))
            return false;
    }
    m_server.clearRequests();
    return true;
}
