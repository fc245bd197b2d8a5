/*
 * Hands out one lazily built logger per thread; the reference dies with its thread.
 */
#include "api/live_channel_logger.h"

#include "api/live_log.h"

Logger &liveChannelLogger()
{
    thread_local Logger logger(liveLog(), QStringLiteral("SocketsService"));
    return logger;
}
