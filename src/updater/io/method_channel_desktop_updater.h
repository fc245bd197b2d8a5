#pragma once

#include "updater/core/install/desktop_updater_platform.h"
#include "updater/io/native_installer_channel.h"

// DesktopUpdaterPlatform over the channel "desktop_updater". The channel is
// borrowed and must outlive this object.
class MethodChannelDesktopUpdater : public DesktopUpdaterPlatform {
public:
    explicit MethodChannelDesktopUpdater(NativeInstallerChannel *channel);

    static QString channelName() { return QStringLiteral("desktop_updater"); }

    QCoro::Task<std::optional<VersionAnswer>> getCurrentVersionInfo() override;
    QCoro::Task<> installUpdate(QVariantMap request) override;
    QCoro::Task<QVariantMap> queryInstallTransaction(QString transactionId) override;
    QCoro::Task<QVariantMap> recoverPendingInstallTransaction(QString transactionId) override;
    QCoro::Task<> openMacOSBackgroundItemsSettings() override;
    QCoro::Task<QVariantMap> getInstallCapability() override;

private:
    NativeInstallerChannel *m_channel;
};
