/*
 * Builds a LiveCommands that passes named commands to the background service and reports what that
 * throws instead of letting it reach the caller.
 */
#include "ui/connections/invoke_live_command.h"

#include "core/uncaught_error.h"
#include "live/sockets_service.h"
#include "shell/background_service.h"

LiveCommands liveCommands()
{
    return LiveCommands([](const QString &name, const QVariant &data) {
        try {
            backgroundService().invoke(name, data);
        } catch (...) {
            reportUncaught(std::current_exception());
        }
    });
}
