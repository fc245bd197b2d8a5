#pragma once

#include "updater/native/install_transaction_record.h"

#include <QByteArray>

// The hand-over between an update helper and the new version it starts, a
// contract every release keeps with the helpers of the releases before it
// (docs/self-update-and-releases.md, "The hand-over between the helper and
// the new version"). A start of the exchanged version while a helper still
// waits for its window is that helper's relaunch when the record says so:
// the token the helper wrote in the record is in the start's environment;
// or, when the record holds no token (the helpers of earlier releases hand
// none, and start the new version detached or as their child), no other
// process of the application folder has been recorded as the relaunch, and
// this one records itself. Any other start is a second launch, told so.
// Which process started this one never counts.
class RelaunchHandOver {
public:
    enum class Start {
        // No helper waits for a start of this folder.
        notAwaited,
        relaunch,
        secondLaunch,
    };

    static QByteArray tokenVariable() { return QByteArrayLiteral("QUORVANE_UPDATE_RELAUNCH_TOKEN"); }
    // A fresh token for a helper to record before it starts the new version.
    static QString newToken();
    // The token this process was started with, taken out of its environment
    // so that the processes it starts do not carry it on.
    static QString takeToken();

    // What a start of `applicationDirectory` by process `processId`, with
    // `token`, is for that record.
    static Start of(const InstallTransactionRecord &record, const QString &applicationDirectory,
                    const QString &token, qint64 processId);
    // The same for the record at `recordPath` and this process; a relaunch
    // without a token is recorded under the record's lock, so a second
    // launch finds it.
    static Start settle(const QString &recordPath, const QString &applicationDirectory, const QString &token);

private:
    // Whether that process runs a program of that folder.
    static bool runsFrom(qint64 processId, const QString &applicationDirectory);
};
