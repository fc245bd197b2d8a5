/*
 * Gives views the translated server error and availability texts by passing their calls to the
 * i18n functions, with no state of its own.
 */
#include "ui/components/server_error_texts_face.h"

#include "i18n/api_error_code.h"
#include "i18n/server_error_texts.h"

#include <QQmlEngine>

namespace {

UserAvailability availabilityAt(int position)
{
    if (position <= 0) {
        return UserAvailability::everyone;
    }
    // Positions are clamped, not rejected: -1 and 0 give everyone, 1 gives partners, and 2 or
    // more, such as 7, gives no.
    return position == 1 ? UserAvailability::partners : UserAvailability::no;
}

} // namespace

ServerErrorTextsFace *ServerErrorTextsFace::create(QQmlEngine *, QJSEngine *)
{
    return new ServerErrorTextsFace;
}

QString ServerErrorTextsFace::translation(const QString &code) const
{
    return getServerErrorTranslation(code);
}

QString ServerErrorTextsFace::codeOf(const QVariant &error) const
{
    return apiErrorCode(error);
}

QString ServerErrorTextsFace::availability(int availability) const
{
    return getAvailabilityTranslation(availabilityAt(availability));
}

QString ServerErrorTextsFace::userPageInvitation(int availability) const
{
    return getUserPageInvitationTranslation(availabilityAt(availability));
}
