#pragma once

#include <QString>

// An exclusive lock on the install transaction record, held for as long as
// this object lives: every read-modify-write of the record (the application's
// start settling it, the helper claiming it and exchanging the folders) holds
// it, so neither overwrites what the other decided. The lock is an flock on a
// sibling file, since the record itself is replaced by renames; another
// holder makes the constructor wait.
class InstallTransactionLock {
public:
    explicit InstallTransactionLock(const QString &recordPath);
    ~InstallTransactionLock();
    InstallTransactionLock(const InstallTransactionLock &) = delete;
    InstallTransactionLock &operator=(const InstallTransactionLock &) = delete;

    static QString lockPath(const QString &recordPath) { return recordPath + QStringLiteral(".lock"); }

private:
    int m_fd = -1;
};
