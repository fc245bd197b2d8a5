#pragma once

#include "updater/native/install_transaction_record.h"

// The helper's work on one prepared transaction, after the application has
// ended: verify the stage again, copy its application tree beside the
// installed folder, flush and verify the copy, exchange the two folders in
// one atomic step (the old one kept aside), and relaunch. Any failure puts the old folder
// back and records the transaction as rolled back; the old application is
// then started again. A start of the application may settle the transaction
// while the helper waits or copies (a user who starts it again by hand): the
// helper then leaves the folder and the record as they are.
class ApplicationFolderSwap {
public:
    ApplicationFolderSwap(InstallTransactionRecord record, QString recordPath);

    // Returns the process exit status (0 when the new application runs).
    int run();

private:
    void install();
    void claim();
    bool stillPrepared() const;
    void rollBack(NativeInstallTransactionStatus::ResultCode code, const QString &detail);
    bool launch(const QString &directory, qint64 *processId) const;
    bool waitForConfirmation(qint64 processId);
    void save();

    InstallTransactionRecord m_record;
    QString m_recordPath;
    QString m_incoming;
    QString m_previous;
};
