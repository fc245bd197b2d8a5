#pragma once

#include "updater/io/native_installer_channel.h"
#include "updater/io/native_platform_error.h"
#include "updater/native/install_transaction_record.h"
#include "updater/native/start_confirmation.h"

#include <QPointer>
#include <functional>

// The native side of the channel "desktop_updater" on Linux. The installed
// application is the folder that holds the running executable; it can be
// replaced only when that folder is the user's own (an installed copy under
// the home directory, writable, with the update helper beside the
// executable, outside a build tree and not shipped by a package).
// "getInstallCapability" tells so before anything is offered. "installUpdate"
// checks the stage and the folder, records the transaction as prepared and
// starts the helper, detached; the helper swaps the folders once this
// process has ended and relaunches the application, whose start then
// confirms the transaction here, or finishes or undoes a swap the helper
// left halfway. With a start confirmation set, the relaunched application
// confirms only once that start is confirmed (its window shown and settled),
// and notes its first frame for the helper before that.
// A relaunched application whose installed files changed since the swap
// never swaps the folders under itself: it ends, and the helper puts the
// previous version back and starts it.
class LinuxNativeInstaller : public NativeInstallerChannel {
public:
    struct Paths {
        // The running executable (links resolved) and its folder.
        QString executable;
        QString applicationDirectory;
        // Where the transaction record lives (".../desktop_updater").
        QString supportDirectory;
        QString homeDirectory;
        // Where the relaunched application starts, with these arguments: the
        // folder this one started in, so that relative paths in its arguments
        // and environment keep their meaning.
        QString workingDirectory;
        QStringList relaunchArguments;
        // A link that leads to the file this process runs, wherever its tree
        // has been moved since the start (a swap moves the old tree aside).
        QString runningExecutable = QStringLiteral("/proc/self/exe");
    };

    static QString helperName() { return InstallTransactionRecord::helperName(); }
    // A file a system package ships in the application folder: its copy is
    // updated by the package manager, never by itself.
    static QString packagedMarker() { return QStringLiteral("data/assets/packaged"); }

    // The paths of this process: its executable, the per-user
    // application-support directory, the home directory and its working
    // folder. The relaunch arguments are the caller's to choose.
    static Paths processPaths();

    explicit LinuxNativeInstaller(Paths paths = processPaths());

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override;

    QString recordPath() const;

    // Ends the application once the helper holds a transaction: the helper
    // swaps the folders only after this process has gone.
    void setApplicationEnd(std::function<void()> end) { m_endApplication = std::move(end); }
    // What confirms this start; none confirms at once (a client without a window).
    void setStartConfirmation(StartConfirmation *confirmation) { m_startConfirmation = confirmation; }

private:
    // The folder the running executable lies in now; empty once its file is gone.
    QString runningDirectory() const;
    // Whether this process runs the executable the record's folder now holds.
    bool runsFrom(const InstallTransactionRecord &record) const;
    QVariant currentVersionInfo() const;
    QCoro::Task<QVariant> installUpdate(QVariantMap request);
    QCoro::Task<QVariant> recoverTransaction(QVariantMap arguments);
    QVariant transactionStatus(const QVariantMap &arguments, bool recover, bool startConfirmed) const;
    static void noteFirstFrame(const QString &recordPath, const QString &runningExecutable,
                               const QString &transactionId);
    void settlePrepared(InstallTransactionRecord &record) const;
    void settleCommitted(InstallTransactionRecord &record, bool startConfirmed) const;
    QVariant installCapability() const;
    // Why this copy cannot replace itself; none when it can.
    std::optional<NativePlatformError> installRefusal() const;
    // The record of a rollback that left both versions for the person to
    // put back, while they still lie where it left them.
    std::optional<InstallTransactionRecord> standingManualAction() const;
    void checkApplicationFolder() const;
    void startHelper(const QString &recordPath) const;
    bool startHelperWith(const QStringList &arguments) const;
    void handBack() const;

    Paths m_paths;
    std::function<void()> m_endApplication;
    QPointer<StartConfirmation> m_startConfirmation;
};
