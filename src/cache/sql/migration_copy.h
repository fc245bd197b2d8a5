#pragma once

#include "cache/sql/kept_rows.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The files a cache file leaves beside itself when its layout changes: the
// copy made before an upgrade, named after the version it holds
// ("quorvane.sqlite.v1.bak"), which lets the version that wrote it come back
// to its own file; and a file of a later version that this one cannot read,
// set aside ("quorvane.sqlite.v3.set-aside-20261217T101500123Z").
class MigrationCopy {
public:
    static QString path(const QString &databaseFile, int version);
    static QString setAsidePath(const QString &databaseFile, int version, const QDateTime &now);
    // Removes the copies beside the file: only the newest upgrade's is of use.
    static void removeCopies(const QString &databaseFile);
    // Removes the copies and the files set aside, which hold the same kind
    // of rows as the file.
    static void removeAll(const QString &databaseFile);

    // Puts the copy made at or after `sinceMs` (milliseconds since the
    // epoch) back in place of the file, when the file has been upgraded
    // since. First the copy takes over the rows of the file that `kept`
    // selects (the messages written meanwhile and still waiting to be sent),
    // so nothing typed is lost. Answers whether the copy went back; throws
    // DatabaseError when the file or the copy cannot be read, and then
    // leaves both as they are.
    static bool putBack(const QString &databaseFile, qint64 sinceMs, const QList<KeptRows> &kept);
};
