/*
 * Reduces a failure to one code string, reading maps through serverErrorCodeOf and sending
 * whatever matches no case to the shared fallback at the end.
 */
#include "i18n/api_error_code.h"

#include "core/failures.h"
#include "i18n/server_error_texts.h"

QString apiErrorCode(const QVariant &error)
{
    if (error.typeId() == QMetaType::QVariantMap) {
        return serverErrorCodeOf(error.toMap());
    }
    if (error.typeId() == QMetaType::QString) {
        return error.toString();
    }
    return networkErrorCode.toString();
}

QString apiErrorCode(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null exception_ptr is undefined, so a null one skips to the fallback.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const HttpFailure &failure) {
        // A reply whose body is not a map also falls through to the fallback.
        if (failure.hasReply() && failure.body().typeId() == QMetaType::QVariantMap) {
            return serverErrorCodeOf(failure.body().toMap());
        }
    } catch (const MapError &failure) {
        return serverErrorCodeOf(failure.map());
    } catch (...) {
    }
    return networkErrorCode.toString();
}
