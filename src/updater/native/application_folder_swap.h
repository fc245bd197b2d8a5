#pragma once

#include "updater/native/install_transaction_record.h"
#include "updater/native/start_notice.h"

// The helper's work on one prepared transaction, after the application has
// ended: verify the stage again, copy its application tree beside the
// installed folder, flush and verify the copy, exchange the two folders in
// one atomic step (the old one kept aside), and relaunch. Any failure puts the old folder
// back and records the transaction as rolled back (or, when the old folder
// cannot be put back, as needing the person's hand, with both folders); the
// old application is then started again, also when the disk is too full to
// record it. The new version has a time limit from the exchange on
// to confirm its start (its window shown and settled); when it crashes or
// fails, ends before its first frame, or runs past the limit without
// confirming, what runs of it is stopped and the old folder put back. A start of the application may settle
// the transaction while the helper waits or copies (a user who starts it again by hand), or confirm it for a
// relaunch that handed over to it: the helper then leaves the folder and the record as they are.
class ApplicationFolderSwap {
public:
    ApplicationFolderSwap(InstallTransactionRecord record, QString recordPath);
    ApplicationFolderSwap(const ApplicationFolderSwap &) = delete;
    ApplicationFolderSwap &operator=(const ApplicationFolderSwap &) = delete;
    ~ApplicationFolderSwap();

    // Returns the process exit status (0 when the new application runs).
    int run();
    // Goes on with a committed transaction this helper took over (see
    // InterruptedInstall::takeOver): the new version is started with
    // `arguments` and has the rest of its time limit to confirm; past the
    // limit, or when it fails, the previous version is put back and started
    // with them.
    int resume(const QStringList &arguments);

private:
    void install();
    void claim();
    // A file beside the record that holds room for it on a disk the copy
    // fills: deleted before the rollback records its cause.
    QString reservePath() const;
    bool stillPrepared() const;
    // The record on disk; none when it is missing or cannot be read.
    std::optional<InstallTransactionRecord> currentRecord() const;
    // Whether that record shows this transaction settled, or another one.
    bool settledElsewhere(const std::optional<InstallTransactionRecord> &current) const;
    // Gives a record without a time limit one from now on, and records it.
    void boundTheStart();
    int confirmOrRollBack();
    int endedCleanly();
    // Once the record shows the transaction still open, stops what runs of
    // the failed version and puts the previous one back.
    void rollBack(NativeInstallTransactionStatus::ResultCode code, InstallFailureCause cause,
                  const QString &detail);
    // Where the previous version is now: in the folder, or where a failed
    // step left it; empty when no tree holds it.
    QString previousTree() const;
    void discardCopies() const;
    // Puts back the cache as the previous version left it, when the new one
    // upgraded it.
    void putBackCacheCopy() const;
    void removeStage() const;
    // The new version's start happened: its copy of the cache stays.
    void confirmCache() const;
    // The rolled-back record asks for the person's hand instead: the
    // previous version lies there, for that reason.
    void askForTheHand(const QString &previous, const QString &why);
    // Starts the application from that folder as a child of the helper, so
    // that its exit status tells how its start ended, handing it `token`
    // (see RelaunchHandOver); 0 when it cannot start.
    qint64 launch(const QString &directory, const QString &token = {}) const;
    // Records a fresh relaunch token for the start that comes.
    void handOverToken();
    // Waits for that process to end, ten minutes at most.
    static void waitForEnd(qint64 processId);
    void save();
    // Saves the record unless the disk refuses it.
    void saveIfPossible();
    // The notice that record names, withdrawn with the helper's own when
    // the start is settled.
    void adoptNotice(const std::optional<InstallTransactionRecord> &current);

    InstallTransactionRecord m_record;
    QString m_recordPath;
    QString m_incoming;
    QString m_previous;
    QStringList m_launchArguments;
    // The new version this helper started, in a process group of its own,
    // and the token it was handed.
    qint64 m_launched = 0;
    QString m_relaunchToken;
    // Destroyed with the helper, which withdraws what is still shown.
    StartNotice m_notice;
};
