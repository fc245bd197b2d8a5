#pragma once

#include "cache/sql/kept_rows.h"

#include <QList>
#include <QString>

// The cache's file as the update helper also knows it: its place in the
// application-support directory, and the rows that every file replacing it
// takes over.
class CacheFile {
public:
    static QString databaseName() { return QStringLiteral("quorvane"); }
    static QString path(const QString &supportDirectory);

    // The messages typed here that wait to be sent, with the author and
    // conversation rows they are shown with. The messages go last and
    // exactly: a message the service confirmed meanwhile is no longer
    // pending and must not be sent again.
    static QList<KeptRows> keptRows();
    // The same for only the waiting messages that `condition` also selects
    // (on the other file's "chat_message"), not exactly.
    static QList<KeptRows> keptRowsWhere(const QString &condition);

    // Puts back the copy the cache made before an upgrade at or after
    // `sinceMs`, with the messages that still wait to be sent (see
    // MigrationCopy::putBack).
    static bool putBackMigrationCopy(const QString &supportDirectory, qint64 sinceMs);
};
