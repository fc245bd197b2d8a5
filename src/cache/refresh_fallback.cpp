/*
 * Decides whether a failed refresh may be answered from the cache, and logs when it was.
 */
#include "cache/refresh_fallback.h"

#include "cache/cache_log.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "core/logger.h"

namespace RefreshFallback {

bool serviceUnreachable(const std::exception_ptr &failure)
{
    try {
        // Rethrowing gives access to the type behind the pointer. The HttpFailure handler stands
        // first, so an HttpFailure that also nests another failure is judged by its own status.
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        const std::optional<int> status = http.status();
        // No status counts as unreachable; 503 gives true, 404 and 500 give false.
        return !status || *status == 502 || *status == 503 || *status == 504;
    } catch (const std::nested_exception &wrapping) {
        return serviceUnreachable(wrapping.nested_ptr());
    } catch (...) {
        return false;
    }
}

void writeKeptRow(const QString &operation, const std::exception_ptr &failure)
{
    DebugOutput::write(cacheLog(), QStringLiteral("Kept the cached row in ") + operation +
                                       QStringLiteral(", the service cannot refresh it: ") +
                                       describeError(failure));
}

} // namespace RefreshFallback
