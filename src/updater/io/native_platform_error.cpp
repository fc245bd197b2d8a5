#include "updater/io/native_platform_error.h"

NativePlatformError::NativePlatformError(QString code, QString message)
    : UpdateError(std::move(message))
    , m_code(std::move(code))
{
}

QString NativePlatformError::toString() const
{
    return QStringLiteral("PlatformException(%1, %2)").arg(m_code, message());
}
