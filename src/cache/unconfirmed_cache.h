#pragma once

#include <QString>
#include <QStringList>

// The cache of an update's first start, before that start is confirmed. An
// earlier version put back by any update helper, one that knows nothing of
// this layout included, must find its own file as it left it: so while the
// start of an update is unconfirmed, a cache file of another layout (or
// none) stays as it is, and this run uses a copy of it of its own
// ("quorvane.unconfirmed-<transaction>.sqlite"), upgraded there. The copy
// takes the file's place at the first start after the update was
// confirmed; a rollback by this release's helper gives the file the
// messages that still wait to be sent in the copy, exactly, and removes the
// copy; a copy that neither happened to (a helper of an earlier release put
// its version back) is set aside at the next start, never deleted.
class UnconfirmedCache {
public:
    struct Choice {
        // The database name the cache opens under.
        QString databaseName;
        // What was done to the files, for the cache's log; empty for nothing.
        QStringList notes;
    };

    // This process is the start of the update `transactionId` that its
    // helper still waits to confirm (set by the start's first code).
    static void startAwaitedBy(const QString &transactionId);
    static QString awaitedTransaction();

    // The copy's path for that transaction.
    static QString path(const QString &supportDirectory, const QString &transactionId);
    // Before the cache opens: settles the copies of earlier starts, and
    // chooses this start's file for a cache of `layoutVersion`.
    static Choice chooseForStart(const QString &supportDirectory, int layoutVersion);
    // The update's start is confirmed: its copy takes the file's place at
    // the next start.
    static void confirm(const QString &supportDirectory, const QString &transactionId);
    // The helper's rollback: the file takes over the copy's messages that
    // still wait to be sent and the copy goes. Answers whether there was a
    // copy; throws DatabaseError when a file cannot be read, leaving both.
    static bool putBack(const QString &supportDirectory, const QString &transactionId);

private:
    static QString databaseName(const QString &transactionId);
    static QString confirmedMarker(const QString &copy);
    static void removeCopy(const QString &copy);
    // Sets a copy aside; answers what was done, for the log.
    static QString setAside(const QString &file, const QString &copy);
};
