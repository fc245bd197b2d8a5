/*
 * Replaces bearer tokens in a single text or in a whole JSON value. The JSON overload walks arrays
 * and objects recursively and hands each string to the text overload; numbers, booleans and null
 * come back as they are.
 */
#include "shell/message_sanitizer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace MessageSanitizer {

QString sanitize(const QString &text)
{
    // Base64 padding ("=") belongs to many tokens, so it is part of the token.
    static const QRegularExpression bearer(QStringLiteral("bearer\\s+[A-Za-z0-9\\-._~+/=]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    // White space and at least one token character must follow the word: "bearer ab.c==" is
    // replaced, a lone "bearer" stays.
    QString result = text;
    return result.replace(bearer, QStringLiteral("Bearer [REDACTED]"));
}

QJsonValue sanitize(const QJsonValue &value)
{
    if (value.isString())
        return sanitize(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(sanitize(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = sanitize(it.value());
        return object;
    }
    return value;
}

} // namespace MessageSanitizer
