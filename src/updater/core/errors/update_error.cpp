/*
 * Turns a caught failure of any type into one line of text by throwing it again and sorting it by
 * type.
 */
#include "updater/core/errors/update_error.h"

QString updateFailureText(const std::exception_ptr &failure)
{
    // Rethrowing a null pointer is undefined behaviour, so it gives an empty text.
    if (!failure)
        return {};
    try {
        // The handlers run from the derived type to the general: an UpdateStateError gives its
        // bare message, without "Bad state: ".
        std::rethrow_exception(failure);
    } catch (const UpdateError &error) {
        return error.message();
    } catch (const Exception &error) {
        return error.toString();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}
