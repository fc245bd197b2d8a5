/*
 * Refuses every call; the unreachable co_return makes the method a coroutine, so the error travels
 * in its task.
 */
#include "updater/io/unregistered_native_installer_channel.h"

#include "updater/io/method_channel_desktop_updater.h"
#include "updater/io/native_handler_missing_error.h"

QCoro::Task<QVariant> UnregisteredNativeInstallerChannel::invokeMethod(QString method, QVariant)
{
    throw NativeHandlerMissingError(method, MethodChannelDesktopUpdater::channelName());
    co_return QVariant();
}
