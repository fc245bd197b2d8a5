#pragma once

#include "models/enumerations.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Texts for values that arrive from the service, in the current language at the
// moment of the call.

// The client's own code for a failure without a usable reply.
inline constexpr QStringView networkErrorCode = u"NETWORK_ERROR";

// The error code carried in a reply's "message": the text itself, or the first
// item of a list when that item is a text; anything else (absent, an empty list,
// a list led by a non-text, a map, a number, a truth value) gives "NETWORK_ERROR".
QString serverErrorCode(const QVariant &message);
// The code under "message" of a service error map.
QString serverErrorCodeOf(const QVariantMap &reply);

// The text of the group ERRORS.SERVER for a code, compared exactly; an unlisted
// code, the empty one included, gives the generic "ERRORS.SERVER.UNKNOWN" text.
QString getServerErrorTranslation(const QString &code);
// The short availability label ("PROFILE.AVAILABILITY.*").
QString getAvailabilityTranslation(UserAvailability availability);
// The profile form's invitation label ("PROFILE.USER_PAGE.INVITATIONS.*").
QString getUserPageInvitationTranslation(UserAvailability availability);
