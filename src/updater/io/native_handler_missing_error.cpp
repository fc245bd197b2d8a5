#include "updater/io/native_handler_missing_error.h"

NativeHandlerMissingError::NativeHandlerMissingError(const QString &method, const QString &channel)
    : UpdateError(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel))
{
}

QString NativeHandlerMissingError::toString() const
{
    return QStringLiteral("MissingPluginException(%1)").arg(message());
}
