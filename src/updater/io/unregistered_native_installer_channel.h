#pragma once

#include "updater/io/native_installer_channel.h"

// The channel of a host that ships no native installer: every call fails with
// NativeHandlerMissingError, so the version falls back to the bundle's file
// and an install hand-off fails cleanly.
class UnregisteredNativeInstallerChannel : public NativeInstallerChannel {
public:
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override;
};
