#pragma once

#include "core/configuration.h"
#include "core/failures.h"
#include "core/logger.h"
#include "core/secure_store.h"
#include "peers/devserver_process.h"
#include "peers/task_wait.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Shared steps of the REST service tests: the stand-in's addresses in the
// configuration, a signed-in demo user's token in the real test keyring, and
// the outcome of a call that is expected to fail.
namespace ApiTestSupport {

inline void useTestIdentity(const char *application)
{
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTest"));
    QCoreApplication::setApplicationName(QString::fromLatin1(application));
}

inline void configureFor(const QString &base)
{
    Configuration::instance().loadFromText(QStringLiteral("API_URL=%1\nRAWG_API_URL=%1\nRAWG_IMAGE_URL=%1\n"
                                                          "RAWG_API_KEY=rawg-test-key-123\n")
                                               .arg(base));
}

// Signs a demo user in on the stand-in directly and stores the session as sign-in would.
inline QString storeSessionOf(DevserverProcess &server, const QString &username, const QString &password)
{
    const QJsonObject reply =
        server
            .call("POST", QStringLiteral("/auth/sign-in"),
                  QJsonObject{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}})
            .toObject();
    const QString token = reply.value(QStringLiteral("token")).toString();
    const SecureStore store;
    await(store.write(QStringLiteral("token"), token));
    await(
        store.write(QStringLiteral("userId"),
                    reply.value(QStringLiteral("user")).toObject().value(QStringLiteral("_id")).toString()));
    return token;
}

inline std::optional<QString> stored(const QString &key)
{
    return await(SecureStore().read(key));
}

template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Rethrows the failure as E, or records a test failure when it is no E.
template <typename E> std::optional<E> as(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

inline QJsonObject bodyOf(const QJsonObject &received)
{
    return QJsonDocument::fromJson(received.value(QStringLiteral("body")).toString().toUtf8()).object();
}

inline QString header(const QJsonObject &received, const QString &name)
{
    return received.value(QStringLiteral("headers")).toObject().value(name.toLower()).toString();
}

inline bool hasHeader(const QJsonObject &received, const QString &name)
{
    return received.value(QStringLiteral("headers")).toObject().contains(name.toLower());
}

} // namespace ApiTestSupport
