#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

// What the updater needs of the native installer, a host component outside
// this program that replaces and relaunches the application and keeps
// install transactions across the relaunch.
class DesktopUpdaterPlatform {
public:
    using VersionAnswer = QMap<QString, std::optional<QString>>;

    virtual ~DesktopUpdaterPlatform() = default;

    // The running version as the host knows it ("version", "buildNumber"), or
    // none when the host gives no answer or has no handler.
    virtual QCoro::Task<std::optional<VersionAnswer>> getCurrentVersionInfo() = 0;
    // Completes once the host has taken the transaction over. Every value is
    // a text or null (a release without build number).
    virtual QCoro::Task<> installUpdate(QVariantMap request) = 0;
    // The reply map, empty when the host answered none.
    virtual QCoro::Task<QVariantMap> queryInstallTransaction(QString transactionId) = 0;
    virtual QCoro::Task<QVariantMap> recoverPendingInstallTransaction(QString transactionId) = 0;
    virtual QCoro::Task<> openMacOSBackgroundItemsSettings() = 0;
    // Whether this copy can replace itself: "canInstall" (bool), and when it
    // cannot, "reason" (a code), "detail" and "applicationDirectory". Empty
    // when the host cannot tell (no handler).
    virtual QCoro::Task<QVariantMap> getInstallCapability() = 0;
};
