#include "ui/components/form_validators.h"

#include "i18n/translation_provider.h"

#include <QRegularExpression>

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
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"));
    return pattern.match(value).hasMatch() ? QString() : translated(QStringLiteral("FORM.VALIDATIONS.INVALID_EMAIL"));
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
    if (min > 0) {
        if (QString error = minLength(value, min); !error.isEmpty()) {
            return error;
        }
    }
    return max > 0 ? maxLength(value, max) : QString();
}
