/*
 * Checks typed form values and answers with a translated message, where the empty string means a
 * pass. The single-rule checks stand alone; the combined ones call them and return the first
 * message, so the order of the calls decides which error a person sees. No state is kept between
 * calls.
 */
#include "ui/components/form_validators.h"

#include "i18n/translation_provider.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

QString translated(const QString &key, const QVariantMap &params = {})
{
    return TranslationProvider::instance().text(key, params);
}

} // namespace

FormValidators *FormValidators::create(QQmlEngine *, QJSEngine *)
{
    return new FormValidators;
}

QString FormValidators::required(const QString &value) const
{
    return value.trimmed().isEmpty() ? translated(QStringLiteral("FORM.VALIDATIONS.REQUIRED")) : QString();
}

QString FormValidators::minLength(const QString &value, int count) const
{
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two or more here,
    // unlike in userNameRule().
    return value.size() < count
               ? translated(QStringLiteral("FORM.VALIDATIONS.MIN_LENGTH"), {{QStringLiteral("count"), count}})
               : QString();
}

QString FormValidators::maxLength(const QString &value, int count) const
{
    return value.size() > count
               ? translated(QStringLiteral("FORM.VALIDATIONS.MAX_LENGTH"), {{QStringLiteral("count"), count}})
               : QString();
}

QString FormValidators::email(const QString &value) const
{
    // The pattern knows lower-case letters only, hence toLower() at the match. A local part such
    // as "a..b" fails, since a symbol run must follow each dot, and \z, unlike $, also refuses a
    // trailing line break.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:[a-z0-9!#$%&'*+\-/=?^_`{|}~\x{80}-\x{10FFFF}]+(?:\.[a-z0-9!#$%&'*+\-/=?^_`{|}~\x{80}-\x{10FFFF}]+)*)"
        R"(|"[^"\r\n]+")@)"
        R"((?:[a-z0-9](?:[a-z0-9\-._~]*[a-z0-9])?\.)+[a-z](?:[a-z0-9\-]*[a-z])?\z)"));
    return pattern.match(value.toLower()).hasMatch()
               ? QString()
               : translated(QStringLiteral("FORM.VALIDATIONS.INVALID_EMAIL"));
}

QString FormValidators::userNameRule(const QString &value) const
{
    static const QString forbidden = QStringLiteral("_.- !@#<>?\":`~;[]\\|=+()*&^%");
    // Counts code points: two letters outside the basic plane have a size() of 4 but are 2
    // characters here, which is too short.
    const qsizetype characters = value.toUcs4().size();
    const bool valid =
        characters >= 3 && characters <= 32 &&
        std::none_of(value.cbegin(), value.cend(), [](QChar c) { return forbidden.contains(c); });
    return valid ? QString() : translated(QStringLiteral("FORM.VALIDATIONS.USERNAME_INVALID"));
}

QString FormValidators::invalidLength(const QString &value, int count) const
{
    return value.size() > count ? translated(QStringLiteral("FORM.VALIDATIONS.INVALID_LENGTH")) : QString();
}

QString FormValidators::sameAs(const QString &value, const QString &other) const
{
    return value == other ? QString() : translated(QStringLiteral("FORM.VALIDATIONS.PASSWORDS_DONT_MATCH"));
}

QString FormValidators::text(const QString &value, int min, int max) const
{
    if (QString error = required(value); !error.isEmpty()) {
        return error;
    }
    // A bound of 0 or less switches its check off, so text(value, 0, 0) demands no more than a
    // value that is not blank.
    if (min > 0) {
        if (QString error = minLength(value, min); !error.isEmpty()) {
            return error;
        }
    }
    return max > 0 ? maxLength(value, max) : QString();
}

QString FormValidators::userName(const QString &value, int maxLength) const
{
    // Both checks run before the loop starts, but the list order decides: a blank name fails both
    // and gets the required message.
    for (const QString &error : {required(value), userNameRule(value)}) {
        if (!error.isEmpty()) {
            return error;
        }
    }
    // The parameter hides the method of the same name, so this-> is needed to call it.
    return maxLength > 0 ? this->maxLength(value, maxLength) : QString();
}

QString FormValidators::requiredEmail(const QString &value) const
{
    if (QString error = required(value); !error.isEmpty()) {
        return error;
    }
    return email(value);
}

QString FormValidators::password(const QString &value, int minLength) const
{
    if (QString error = required(value); !error.isEmpty()) {
        return error;
    }
    if (minLength > 0) {
        if (QString error = this->minLength(value, minLength); !error.isEmpty()) {
            return error;
        }
    }
    // The upper bound applies whatever minLength is: 40 units pass, 41 fail.
    return invalidLength(value, passwordMaxLength);
}
