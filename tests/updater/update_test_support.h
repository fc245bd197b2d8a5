/*
 * Gives updater tests a throwaway signing key and helpers for parsing JSON and checking failures.
 * A key object creates its pair on construction, offers the public half as release key entries,
 * and signs messages with the secret half. Signatures therefore verify only against keys taken
 * from the same object.
 */
#pragma once

#include "peers/task_wait.h"
#include "updater/core/json/update_json_reader.h"
#include "updater/core/signature/release_public_keys.h"

#include <QTest>
#include <sodium.h>

// An Ed25519 key pair made for one test run, signing with libsodium.
class TestSigningKey {
public:
    TestSigningKey()
    {
        // A repeated call returns 1, not a negative value, so several keys can be made in one
        // process.
        if (sodium_init() < 0)
            qFatal("libsodium failed to initialise");
        // Both buffers need their full size first, because libsodium writes through the raw
        // pointers.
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
