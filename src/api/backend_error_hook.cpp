/*
 * Rewrites a failure's message from its reply's status and masked body; without a reply or a body
 * the failure passes unchanged.
 */
#include "api/backend_error_hook.h"

#include "api/redaction.h"

void BackendErrorHook::onError(HttpFailure &failure, const HttpRequest &)
{
    if (!failure.hasReply() || !failure.body().isValid())
        return;
    failure = failure.withMessage(QStringLiteral("Backend Error [%1]: ").arg(*failure.status()) +
                                  Redaction::text(Redaction::masked(failure.body())));
}
