/*
 * Reads the token from the store on each call, without caching it, and turns an exception from the
 * read into an empty result.
 */
#include "shell/session_token.h"

#include "core/secure_store.h"
#include "live/sockets_service.h"
#include "shell/background_service.h"
#include "shell/service_locator.h"

namespace {

void stopLiveChannel()
{
    // Without a registered SocketsService the background service is left alone.
    if (ServiceLocator::instance().isRegistered<SocketsService>())
        backgroundService().stop();
}

} // namespace

QCoro::Task<std::optional<QString>> getToken()
{
    std::optional<QString> token;
    try {
        token = co_await SecureStore().read(QStringLiteral("token"));
    } catch (...) {
        token.reset();
    }
    if (!token)
        stopLiveChannel();
    co_return token;
}
