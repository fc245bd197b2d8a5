#include "core/secure_store.h"

#include "core/failures.h"

#include <QCoroSignal>
#include <QSettings>
#include <qt6keychain/keychain.h>

namespace {

const QString writtenKeysSetting = QStringLiteral("secure-store/written-keys");

template <typename Job> void configure(Job *job, const QString &key)
{
    job->setKey(key);
    // Secrets never fall back to a plain file when the keyring is unavailable.
    job->setInsecureFallback(false);
}

// Follows the job's end from before it starts, since a job may finish within start().
QCoro::Task<> run(QKeychain::Job *job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

} // namespace

const QStringList &SecureStore::knownKeys()
{
    static const QStringList keys{QStringLiteral("token"), QStringLiteral("userId"), QStringLiteral("username"),
                                  QStringLiteral("lastSyncDate")};
    return keys;
}

SecureStore::SecureStore(QString serviceName) : m_serviceName(std::move(serviceName)) {}

QString SecureStore::defaultServiceName() { return QStringLiteral("quorvane"); }

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) const
{
    auto *job = new QKeychain::ReadPasswordJob(m_serviceName);
    configure(job, key);
    co_await run(job);
    // The job deletes itself later; everything is read before the next suspension.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw Exception(QStringLiteral("Secure store read of \"%1\" failed: %2").arg(key, job->errorString()));
    co_return job->textData();
}

QCoro::Task<> SecureStore::write(QString key, QString value) const
{
    auto *job = new QKeychain::WritePasswordJob(m_serviceName);
    configure(job, key);
    job->setTextData(value);
    const QString serviceName = m_serviceName;
    co_await run(job);
    if (job->error() != QKeychain::NoError)
        throw Exception(QStringLiteral("Secure store write of \"%1\" failed: %2").arg(key, job->errorString()));
    rememberKey(serviceName, key);
}

QCoro::Task<> SecureStore::remove(QString key) const
{
    auto *job = new QKeychain::DeletePasswordJob(m_serviceName);
    configure(job, key);
    co_await run(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw Exception(QStringLiteral("Secure store delete of \"%1\" failed: %2").arg(key, job->errorString()));
}

QCoro::Task<> SecureStore::deleteAll() const
{
    const SecureStore store(m_serviceName);
    QStringList keys = knownKeys();
    for (const QString &key : writtenKeys(store.m_serviceName)) {
        if (!keys.contains(key))
            keys.append(key);
    }
    for (const QString &key : std::as_const(keys))
        co_await store.remove(key);
    QSettings().remove(writtenKeysSetting + QLatin1Char('/') + store.m_serviceName);
}

QStringList SecureStore::writtenKeys(const QString &serviceName)
{
    return QSettings().value(writtenKeysSetting + QLatin1Char('/') + serviceName).toStringList();
}

// Only key names are remembered, never values.
void SecureStore::rememberKey(const QString &serviceName, const QString &key)
{
    if (knownKeys().contains(key))
        return;
    QStringList keys = writtenKeys(serviceName);
    if (keys.contains(key))
        return;
    keys.append(key);
    QSettings().setValue(writtenKeysSetting + QLatin1Char('/') + serviceName, keys);
}
