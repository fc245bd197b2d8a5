#pragma once

#include "updater/core/json/update_json_reader.h"
#include "updater/core/signature/release_public_keys.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTest>
#include <optional>
#include <sodium.h>

// An Ed25519 key pair made for one test run, signing with libsodium.
class TestSigningKey {
public:
    TestSigningKey()
    {
        if (sodium_init() < 0)
            qFatal("libsodium failed to initialise");
        m_public.resize(crypto_sign_PUBLICKEYBYTES);
        m_secret.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(m_public.data()),
                            reinterpret_cast<unsigned char *>(m_secret.data()));
    }

    QString keyId() const { return QStringLiteral("release-0123456789abcdef01234567"); }
    QString publicKeyBase64() const { return QString::fromLatin1(m_public.toBase64()); }
    ReleasePublicKeys::Entries entries() const { return {{keyId(), publicKeyBase64()}}; }
    ReleasePublicKeys keys() const { return ReleasePublicKeys::normalize(entries()); }

    QByteArray signRaw(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             quint64(message.size()),
                             reinterpret_cast<const unsigned char *>(m_secret.constData()));
        return signature;
    }
    QString sign(const QByteArray &message) const { return QString::fromLatin1(signRaw(message).toBase64()); }

private:
    QByteArray m_public;
    QByteArray m_secret;
};

inline UpdateJsonValue jsonOf(const QByteArray &text)
{
    return UpdateJsonReader::parse(text);
}

// Runs `call` and checks that it throws `ErrorType` with exactly `message`.
template <typename ErrorType, typename Call> void expectFailure(Call call, const QString &message)
{
    try {
        call();
    } catch (const ErrorType &error) {
        QCOMPARE(error.message(), message);
        return;
    } catch (const std::exception &other) {
        QFAIL(qPrintable(QStringLiteral("unexpected failure: ") + QString::fromUtf8(other.what())));
    }
    QFAIL(qPrintable(QStringLiteral("no failure, expected: ") + message));
}

namespace detail {

// Awaits `task`, keeping its value or its failure, then marks it done.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *failure, bool *done)
{
    try {
        *value = co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<> settleVoid(QCoro::Task<> task, std::exception_ptr *failure, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}

inline void spinUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
}

} // namespace detail

// Runs a task to its end on the test's event loop; a failure is rethrown.
template <typename T> T runTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    auto settled = detail::settle(std::move(task), &value, &failure, &done);
    detail::spinUntil(done);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task)
{
    std::exception_ptr failure;
    bool done = false;
    auto settled = detail::settleVoid(std::move(task), &failure, &done);
    detail::spinUntil(done);
    if (failure)
        std::rethrow_exception(failure);
}
