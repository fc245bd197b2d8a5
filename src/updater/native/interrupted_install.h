#pragma once

#include "updater/native/install_transaction_record.h"

// An install whose folders were exchanged while no helper watches it any
// more (the helper was killed: a logout, a power loss) and that the new
// version has not confirmed. The earliest code of the application's start,
// before anything heavy loads, looks for one, and so does the launcher the
// desktop entry runs, which gets there even when the new executable cannot
// start at all: the transaction goes to a helper that gives the new version
// the rest of its time limit to confirm its start, or puts the previous
// version back once that limit has passed or the new version fails. A start
// made while a helper still waits for the new version's window, other than
// the one that helper made (RelaunchHandOver), is told so and ends.
class InterruptedInstall {
public:
    // This user's install transaction record.
    static QString recordPath();
    // When the record holds such an install of the folder this process was
    // started from, replaces the process by a helper that takes it over and
    // starts the application with this process's arguments except its links;
    // returns when there is none.
    static void handOver(int argc, char *argv[]);
    // Whether the record holds such an install of that folder.
    static bool awaitsTakeOver(const InstallTransactionRecord &record, const QString &applicationDirectory);
    // The helper's side: under the record's lock, when the record at that
    // path still holds such an install, finishes its exchange, records this
    // process as its helper and returns it; none when there is none (another
    // helper took it over first: two starts at once, a double click).
    static std::optional<InstallTransactionRecord> takeOver(const QString &recordPath);

private:
    [[noreturn]] static void tellAndEnd(int argc, char *argv[], const QString &recordPath);
};
