/*
 * Shows a failed call as an error toast, translating an exception's code here and leaving a
 * variant to Toasts.
 */
#include "ui/components/handle_api_error_toast.h"

#include "i18n/api_error_code.h"
#include "i18n/server_error_texts.h"
#include "ui/components/toasts.h"

void handleApiErrorToast(const std::exception_ptr &error)
{
    Toasts::instance().show(Toasts::Error, getServerErrorTranslation(apiErrorCode(error)),
                            Toasts::apiErrorDurationMs, true);
}

void handleApiErrorToast(const QVariant &error)
{
    Toasts::instance().showApiError(error);
}
