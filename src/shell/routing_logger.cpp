/*
 * Gives each thread its own logger, built on first use and gone when the thread ends.
 */
#include "shell/routing_logger.h"

Logger &routingLogger()
{
    thread_local Logger logger(QStringLiteral("routing"));
    return logger;
}
