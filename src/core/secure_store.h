#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The desktop keyring (Secret Service) under one service name. Every part of
// the client that opens it sees the same entries. Reads and writes are
// asynchronous; a read error throws, an absent key reads as none. A call
// keeps what it needs, so the store object may go away while it runs. The
// process remembers what it last read or wrote, so a key is asked of the
// keyring once; another program changing the entries is not seen.
class SecureStore {
public:
    // The keys the client writes; `deleteAll` removes these and any other key
    // written through this class.
    static const QStringList &knownKeys();

    explicit SecureStore(QString serviceName = defaultServiceName());

    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<> write(QString key, QString value) const;
    QCoro::Task<> remove(QString key) const;
    QCoro::Task<> deleteAll() const;

    static QString defaultServiceName();

private:
    static QStringList writtenKeys(const QString &serviceName);
    static void rememberKey(const QString &serviceName, const QString &key);

    QString m_serviceName;
};
