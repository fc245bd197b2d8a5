/*
 * Prepares what a client reads at startup: an environment-style file of addresses, and the stored
 * entries of a signed-in session. The two functions are independent, but storeSession() needs the
 * service running because it performs a real sign-in.
 */
#include "peers/stand_in_client.h"

#include "core/secure_store.h"
#include "peers/task_wait.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonObject>

namespace StandInClient {

QString writeConfiguration(const DevserverProcess &service, const QString &path, const QString &rawgApiKey,
                           const QString &liveRoomUrl, const QString &serviceUrl)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // All the values are filled in by one arg() call, so a percent sign inside one of them is not
    // taken for another placeholder.
    file.write(
        QStringLiteral("API_URL=%1\nSOCKETS_URL=%1\nRAWG_API_URL=%1\nRAWG_IMAGE_URL=%1\nRAWG_API_KEY=%2\n"
                       "SENTRY_DSN=\nLIVEKIT_URL=%3\n")
            .arg(serviceUrl.isEmpty() ? service.baseUrl() : serviceUrl, rawgApiKey, liveRoomUrl)
            .toUtf8());
    return {};
}

QString storeSession(DevserverProcess &service, const QString &username)
{
    const QJsonObject reply =
        service
            .call("POST", QStringLiteral("/auth/sign-in"),
                  QJsonObject{{"username", username}, {"password", username + QStringLiteral("-demo-pass")}})
            .toObject();
    const QString token = reply.value(QStringLiteral("token")).toString();
    // A missing token reads as empty text, so a reply of any other shape ends here too.
    if (token.isEmpty())
        return QStringLiteral("the stand-in refused the sign-in of ") + username;
    const SecureStore store;
    const QJsonObject user = reply.value(QStringLiteral("user")).toObject();
    const QList<std::pair<QString, QString>> entries{
        {QStringLiteral("token"), token},
        {QStringLiteral("userId"), user.value(QStringLiteral("_id")).toString()},
        {QStringLiteral("username"), user.value(QStringLiteral("username")).toString()}};
    // Stops at the first failure; entries written before it stay in the store.
    for (const auto &[key, value] : entries) {
        const auto written = TaskWait::finish(store.write(key, value));
        if (!written)
            return QStringLiteral("the session's %1 could not be stored: %2").arg(key, written.failure());
    }
    return {};
}

} // namespace StandInClient
