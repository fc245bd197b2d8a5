#include "api/live_channel_logger.h"

Logger &liveChannelLogger()
{
    thread_local Logger logger(QStringLiteral("SocketsService"));
    return logger;
}
