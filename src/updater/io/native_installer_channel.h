#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

// The named channel "desktop_updater" to the native installer: one method
// call with an argument, answered with a value or failed. A host without a
// handler fails every call with NativeHandlerMissingError.
class NativeInstallerChannel {
public:
    virtual ~NativeInstallerChannel() = default;
    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) = 0;
};
