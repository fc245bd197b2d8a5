/*
 * Hands out references to thread-local loggers, which must not be used after their thread ends.
 */
#include "api/module_loggers.h"

namespace ModuleLoggers {

Logger &liveChannelLogger()
{
    thread_local Logger logger(QStringLiteral("SocketsService"));
    return logger;
}

Logger &routingLogger()
{
    thread_local Logger logger(QStringLiteral("Routes"));
    return logger;
}

} // namespace ModuleLoggers
