#include "core/secure_store.h"

#include "core/failures.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <qt6keychain/keychain.h>

namespace {

const QString writtenKeysSetting = QStringLiteral("secure-store/written-keys");

// One keychain job, run to its end and deleted afterwards. The job does not
// delete itself: its own deferred deletion is posted right behind the queued
// delivery of "finished", and a flush of deferred deletions alone between the
// two (as Qt does at some boundaries) would delete it first, so the awaiting
// coroutine would never resume.
template <typename Job> class KeychainJob {
public:
    KeychainJob(const QString &serviceName, const QString &key)
        : m_job(new Job(serviceName))
    {
        m_job->setAutoDelete(false);
        m_job->setKey(key);
        // Secrets never fall back to a plain file when the keyring is unavailable.
        m_job->setInsecureFallback(false);
    }
    KeychainJob(const KeychainJob &) = delete;
    KeychainJob &operator=(const KeychainJob &) = delete;

    // A job cut off before its end (its coroutine destroyed) deletes itself
    // once the keyring answers, since the keyring still calls back into it.
    ~KeychainJob()
    {
        if (m_ended)
            m_job->deleteLater();
        else
            m_job->setAutoDelete(true);
    }

    Job *operator->() const { return m_job; }

    // Follows the job's end from before it starts, since a job may finish within start().
    QCoro::Task<> run()
    {
        auto finished = qCoro(m_job, &QKeychain::Job::finished);
        m_job->start();
        co_await std::move(finished);
        m_ended = true;
    }

private:
    Job *m_job;
    bool m_ended = false;
};

// What this process last read from or wrote to the keyring, per service and
// key. The keyring runs one job at a time for the whole process, and every
// request and navigation asks for the token: answering from memory keeps them
// from queueing behind each other. Only this class writes the entries, so the
// copy stays true. A read that a write or removal overtook keeps nothing.
class KnownValues {
public:
    static KnownValues &instance()
    {
        static KnownValues values;
        return values;
    }

    std::optional<std::optional<QString>> find(const QString &service, const QString &key)
    {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_values.constFind(slot(service, key));
        if (it == m_values.cend())
            return std::nullopt;
        return *it;
    }

    quint64 generation(const QString &service, const QString &key)
    {
        const QMutexLocker lock(&m_mutex);
        return m_generations.value(slot(service, key));
    }

    void keepRead(const QString &service, const QString &key, quint64 generationAtStart,
                  const std::optional<QString> &value)
    {
        const QMutexLocker lock(&m_mutex);
        if (m_generations.value(slot(service, key)) == generationAtStart)
            m_values.insert(slot(service, key), value);
    }

    void keepWritten(const QString &service, const QString &key, const std::optional<QString> &value)
    {
        const QMutexLocker lock(&m_mutex);
        ++m_generations[slot(service, key)];
        m_values.insert(slot(service, key), value);
    }

    // Before a write or removal starts: a read that ends meanwhile keeps nothing,
    // and a failed change leaves the keyring's own answer to the next read.
    void forget(const QString &service, const QString &key)
    {
        const QMutexLocker lock(&m_mutex);
        ++m_generations[slot(service, key)];
        m_values.remove(slot(service, key));
    }

private:
    static QString slot(const QString &service, const QString &key) { return service + QChar(0) + key; }

    QMutex m_mutex;
    QHash<QString, std::optional<QString>> m_values;
    QHash<QString, quint64> m_generations;
};

} // namespace

const QStringList &SecureStore::knownKeys()
{
    static const QStringList keys{QStringLiteral("token"), QStringLiteral("userId"),
                                  QStringLiteral("username"), QStringLiteral("lastSyncDate"),
                                  QStringLiteral("profile")};
    return keys;
}

SecureStore::SecureStore(QString serviceName)
    : m_serviceName(std::move(serviceName))
{
}

QString SecureStore::defaultServiceName()
{
    return QStringLiteral("quorvane");
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) const
{
    const QString serviceName = m_serviceName;
    // A read answers in a later turn of the event loop, as the keyring does,
    // also when the answer is known: no caller sees it end inside its call.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (auto known = KnownValues::instance().find(serviceName, key))
        co_return *known;
    const quint64 generation = KnownValues::instance().generation(serviceName, key);
    KeychainJob<QKeychain::ReadPasswordJob> job(serviceName, key);
    co_await job.run();
    std::optional<QString> value;
    if (job->error() == QKeychain::NoError)
        value = job->textData();
    else if (job->error() != QKeychain::EntryNotFound)
        throw Exception(
            QStringLiteral("Secure store read of \"%1\" failed: %2").arg(key, job->errorString()));
    KnownValues::instance().keepRead(serviceName, key, generation, value);
    co_return value;
}

QCoro::Task<> SecureStore::write(QString key, QString value) const
{
    const QString serviceName = m_serviceName;
    KnownValues::instance().forget(serviceName, key);
    KeychainJob<QKeychain::WritePasswordJob> job(serviceName, key);
    job->setTextData(value);
    co_await job.run();
    if (job->error() != QKeychain::NoError)
        throw Exception(
            QStringLiteral("Secure store write of \"%1\" failed: %2").arg(key, job->errorString()));
    KnownValues::instance().keepWritten(serviceName, key, value);
    rememberKey(serviceName, key);
}

QCoro::Task<> SecureStore::remove(QString key) const
{
    const QString serviceName = m_serviceName;
    KnownValues::instance().forget(serviceName, key);
    KeychainJob<QKeychain::DeletePasswordJob> job(serviceName, key);
    co_await job.run();
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw Exception(
            QStringLiteral("Secure store delete of \"%1\" failed: %2").arg(key, job->errorString()));
    KnownValues::instance().keepWritten(serviceName, key, std::nullopt);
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
