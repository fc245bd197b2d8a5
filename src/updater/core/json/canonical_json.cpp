/*
 * Gives JSON values a repeatable text and hash. sha256 hashes the result of bytes, which first
 * sorts a copy of the value, then encodes it and converts the text to UTF-8. The encoding is one
 * recursive walk that appends to a single string, with keys and texts sharing the same escaping.
 * encode on its own keeps the member order it finds, so two objects that differ only in key order
 * give equal results from bytes and sha256 but not from encode.
 */
#include "updater/core/json/canonical_json.h"

#include <QCryptographicHash>
#include <algorithm>
#include <numeric>

UpdateJsonValue CanonicalJson::sortJsonValue(const UpdateJsonValue &value)
{
    // Array elements keep their order, since it carries meaning; only the objects inside them are
    // sorted.
    if (value.isArray()) {
        UpdateJsonValue result = UpdateJsonValue::array();
        for (const UpdateJsonValue &element : value.values())
            result.append(sortJsonValue(element));
        return result;
    }
    if (!value.isObject())
        return value;
    const std::vector<QString> &keys = value.keys();
    // Positions are sorted instead of the keys, because keys and values are parallel lists and one
    // order must serve both. For {"b":1,"a":2} the order 0, 1 becomes 1, 0, which gives
    // {"a":2,"b":1}.
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // QString's operator< compares UTF-16 code units, exactly the required order.
    std::sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    UpdateJsonValue result = UpdateJsonValue::object();
    for (size_t index : order)
        result.appendMember(keys[index], sortJsonValue(value.values()[index]));
    return result;
}

QString CanonicalJson::encode(const UpdateJsonValue &value)
{
    QString out;
    encodeInto(value, out);
    return out;
}

QByteArray CanonicalJson::bytes(const UpdateJsonValue &value)
{
    return encode(sortJsonValue(value)).toUtf8();
}

QString CanonicalJson::sha256(const UpdateJsonValue &value)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes(value), QCryptographicHash::Sha256).toHex());
}

void CanonicalJson::encodeInto(const UpdateJsonValue &value, QString &out)
{
    switch (value.type()) {
    case UpdateJsonValue::Type::Text:
        encodeText(value.toText({}), out);
        return;
    case UpdateJsonValue::Type::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const UpdateJsonValue &element : value.values()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            encodeInto(element, out);
        }
        out += QLatin1Char(']');
        return;
    }
    case UpdateJsonValue::Type::Object: {
        out += QLatin1Char('{');
        for (size_t i = 0; i < value.keys().size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            encodeText(value.keys()[i], out);
            out += QLatin1Char(':');
            encodeInto(value.values()[i], out);
        }
        out += QLatin1Char('}');
        return;
    }
    default:
        // Values other than text, arrays and objects use their own textForm, so a change to that
        // form changes the hashed bytes too.
        out += value.textForm();
        return;
    }
}

void CanonicalJson::encodeText(const QString &text, QString &out)
{
    const auto hex = [](char16_t unit) {
        return QStringLiteral("\\u%1").arg(uint(unit), 4, 16, QLatin1Char('0'));
    };
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Each continue here goes on with the for loop and so skips the tests below the switch.
        // The slash and non-ASCII characters have no case and are copied unescaped.
        switch (unit) {
        case u'"':
            out += QStringLiteral("\\\"");
            continue;
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        case 0x08:
            out += QStringLiteral("\\b");
            continue;
        case 0x09:
            out += QStringLiteral("\\t");
            continue;
        case 0x0A:
            out += QStringLiteral("\\n");
            continue;
        case 0x0C:
            out += QStringLiteral("\\f");
            continue;
        case 0x0D:
            out += QStringLiteral("\\r");
            continue;
        default:
            break;
        }
        if (unit < 0x20) {
            out += hex(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += text.at(i);
            out += text.at(++i);
        } else if (QChar::isSurrogate(unit)) {
            out += hex(unit);
        } else {
            out += QChar(unit);
        }
    }
    out += QLatin1Char('"');
}
