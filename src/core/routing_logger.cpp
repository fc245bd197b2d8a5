/*
 * Returns a thread_local logger, so the reference must not outlive its thread.
 */
#include "core/routing_logger.h"

Logger &routingLogger()
{
    thread_local Logger logger(QStringLiteral("routing"));
    return logger;
}
