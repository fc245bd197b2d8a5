/*
 * Turns service replies and user availability into text of the current language. For errors, a
 * reply map first yields a code and the code is then looked up in a fixed table, so callers can
 * work with the code alone. Availability texts are chosen by the enumerator's numeric value
 * instead. Translations are fetched through t() on each call, so a later language change affects
 * new calls but not strings already returned.
 */
#include "i18n/server_error_texts.h"

#include "i18n/locale_settings.h"
#include "i18n/translations.h"

#include <QStringList>
#include <array>
#include <utility>

namespace {

using ServerText = QString (TranslationsErrorsServerEn::*)() const;

// In the order codes are compared; "USER_NOT_FOUND" has a text but no code leads to it.
const std::array<std::pair<QStringView, ServerText>, 18> serverCodes = {{
    {u"EMAIL_IN_USE", &TranslationsErrorsServerEn::EMAIL_IN_USE},
    {u"USERNAME_IN_USE", &TranslationsErrorsServerEn::USERNAME_IN_USE},
    {u"INVALID_CREDENTIALS", &TranslationsErrorsServerEn::INVALID_CREDENTIALS},
    {u"WRONG_PASSWORD", &TranslationsErrorsServerEn::WRONG_PASSWORD},
    {u"NETWORK_ERROR", &TranslationsErrorsServerEn::NETWORK_ERROR},
    {u"NO_MATCH_FOUND", &TranslationsErrorsServerEn::NO_MATCH_FOUND},
    {u"NO_GAME_FOUND", &TranslationsErrorsServerEn::NO_GAME_FOUND},
    {u"MISSING_TOKEN", &TranslationsErrorsServerEn::MISSING_TOKEN},
    {u"NO_MESSAGE", &TranslationsErrorsServerEn::NO_MESSAGE},
    {u"NOT_VALID_EXTENSION", &TranslationsErrorsServerEn::NOT_VALID_EXTENSION},
    {u"INVALID_DATE", &TranslationsErrorsServerEn::INVALID_DATE},
    {u"REPORT_EXISTS", &TranslationsErrorsServerEn::REPORT_EXISTS},
    {u"LOADING_GAME", &TranslationsErrorsServerEn::LOADING_GAME},
    {u"EMAIL_DATE_LIMIT", &TranslationsErrorsServerEn::EMAIL_DATE_LIMIT},
    {u"IMAGE_DATA", &TranslationsErrorsServerEn::IMAGE_DATA},
    {u"IMAGE_TOO_LARGE", &TranslationsErrorsServerEn::IMAGE_TOO_LARGE},
    {u"INVALID_SESSION", &TranslationsErrorsServerEn::INVALID_SESSION},
    {u"NOT_MATCH_OWNER", &TranslationsErrorsServerEn::NOT_MATCH_OWNER},
}};

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

int position(UserAvailability availability)
{
    // The text choices below rest on this number, so reordering the enumerators changes which text
    // is shown.
    return static_cast<int>(availability);
}

} // namespace

QString serverErrorCode(const QVariant &message)
{
    if (isText(message))
        return message.toString();
    // QStringList and QVariantList are distinct variant types, and neither passes the exact type
    // test of the other, so each needs its own branch.
    if (message.typeId() == QMetaType::QStringList) {
        const QStringList items = message.toStringList();
        if (!items.isEmpty())
            return items.first();
    }
    if (message.typeId() == QMetaType::QVariantList) {
        const QVariantList items = message.toList();
        // Only the first item counts: a list led by a number gives the network code even if a text
        // follows.
        if (!items.isEmpty() && isText(items.first()))
            return items.first().toString();
    }
    return networkErrorCode.toString();
}

QString serverErrorCodeOf(const QVariantMap &reply)
{
    // A missing key reads as an invalid variant, which matches no branch of serverErrorCode and so
    // gives the network code.
    return serverErrorCode(reply.value(QStringLiteral("message")));
}

QString getServerErrorTranslation(const QString &code)
{
    const TranslationsErrorsServerEn &texts = t().ERRORS().SERVER();
    for (const auto &[known, text] : serverCodes) {
        // The comparison is exact and case-sensitive: "email_in_use" finds no entry and gets the
        // unknown text.
        if (code == known)
            return (texts.*text)();
    }
    return texts.UNKNOWN();
}

QString getAvailabilityTranslation(UserAvailability availability)
{
    const TranslationsProfileAvailabilityEn &texts = t().PROFILE().AVAILABILITY();
    // Values from 2 upwards share the refusal text; 1 means partners, and 0 falls through to
    // everyone.
    if (position(availability) > 1)
        return texts.NO();
    return position(availability) == 1 ? texts.PARTNERS() : texts.EVERYONE();
}

QString getUserPageInvitationTranslation(UserAvailability availability)
{
    const TranslationsProfileUserPageInvitationsEn &texts = t().PROFILE().USER_PAGE().INVITATIONS();
    // Same thresholds as getAvailabilityTranslation, but with the user page's invitation wording;
    // keep the two in step when the enumeration changes.
    if (position(availability) > 1)
        return texts.NO();
    return position(availability) == 1 ? texts.PARTNERS() : texts.EVERYONE();
}
