#include "core/strict_json.h"

#include "core/failures.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace StrictJson {

namespace {

[[noreturn]] void fail(const QString &what, const QString &expected, const QJsonValue &value)
{
    throw TypeError(QStringLiteral("%1: expected %2, got %3").arg(what, expected, typeName(value)));
}

QString keyLabel(const QString &key) { return QStringLiteral("key \"%1\"").arg(key); }

bool isAbsent(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() || value.isNull();
}

template <typename Reader>
auto optional(const QJsonObject &object, const QString &key, Reader read)
    -> std::optional<decltype(read(QJsonValue(), QString()))>
{
    if (isAbsent(object, key))
        return std::nullopt;
    return read(object.value(key), keyLabel(key));
}

} // namespace

bool isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    return value.toVariant().typeId() == QMetaType::LongLong;
}

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return isInteger(value) ? QStringLiteral("an integer") : QStringLiteral("a fraction");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: return QStringLiteral("nothing (missing)");
    }
    return QStringLiteral("unknown");
}

QJsonObject toObject(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        fail(what, QStringLiteral("an object"), value);
    return value.toObject();
}

QJsonArray toArray(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        fail(what, QStringLiteral("a list"), value);
    return value.toArray();
}

QJsonObject parseObject(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw TypeError(QStringLiteral("not JSON: %1").arg(error.errorString()));
    if (!document.isObject())
        throw TypeError(QStringLiteral("JSON text: expected an object"));
    return document.object();
}

QString toString(const QJsonValue &value, const QString &what)
{
    if (!value.isString())
        fail(what, QStringLiteral("a text"), value);
    return value.toString();
}

qint64 toInt(const QJsonValue &value, const QString &what)
{
    if (!isInteger(value))
        fail(what, QStringLiteral("an integer"), value);
    return value.toInteger();
}

bool toBool(const QJsonValue &value, const QString &what)
{
    if (!value.isBool())
        fail(what, QStringLiteral("a boolean"), value);
    return value.toBool();
}

double toNumber(const QJsonValue &value, const QString &what)
{
    if (!value.isDouble())
        fail(what, QStringLiteral("a number"), value);
    return value.toDouble();
}

Moment toDate(const QJsonValue &value, const QString &what)
{
    const QString text = toString(value, what);
    const auto moment = Moment::parse(text);
    if (!moment)
        throw TypeError(QStringLiteral("%1: invalid date text \"%2\"").arg(what, text));
    return *moment;
}

QStringList toStringList(const QJsonValue &value, const QString &what)
{
    const QJsonArray array = toArray(value, what);
    QStringList list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        list.append(toString(array.at(i), QStringLiteral("%1[%2]").arg(what).arg(i)));
    return list;
}

QString requireString(const QJsonObject &object, const QString &key) { return toString(object.value(key), keyLabel(key)); }
qint64 requireInt(const QJsonObject &object, const QString &key) { return toInt(object.value(key), keyLabel(key)); }
bool requireBool(const QJsonObject &object, const QString &key) { return toBool(object.value(key), keyLabel(key)); }
double requireNumber(const QJsonObject &object, const QString &key) { return toNumber(object.value(key), keyLabel(key)); }
Moment requireDate(const QJsonObject &object, const QString &key) { return toDate(object.value(key), keyLabel(key)); }
QJsonObject requireObject(const QJsonObject &object, const QString &key) { return toObject(object.value(key), keyLabel(key)); }
QJsonArray requireArray(const QJsonObject &object, const QString &key) { return toArray(object.value(key), keyLabel(key)); }
QStringList requireStringList(const QJsonObject &object, const QString &key)
{
    return toStringList(object.value(key), keyLabel(key));
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key) { return optional(object, key, toString); }
std::optional<qint64> optionalInt(const QJsonObject &object, const QString &key) { return optional(object, key, toInt); }
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key) { return optional(object, key, toBool); }
std::optional<double> optionalNumber(const QJsonObject &object, const QString &key) { return optional(object, key, toNumber); }
std::optional<Moment> optionalDate(const QJsonObject &object, const QString &key) { return optional(object, key, toDate); }
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key) { return optional(object, key, toObject); }
std::optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key) { return optional(object, key, toArray); }
std::optional<QStringList> optionalStringList(const QJsonObject &object, const QString &key)
{
    return optional(object, key, toStringList);
}

} // namespace StrictJson
