/*
 * Reads typed values from Qt's JSON classes and throws TypeError on a mismatch, where Qt's own
 * conversions would quietly return a default. The to, require and optional functions are thin
 * wrappers over one set of template readers, so all three accept the same values. They differ in
 * how the value is named in errors and in what absence means: a missing key or null fails a
 * require function but gives an optional one no value. A present value of the wrong type throws in
 * each of them.
 */
#include "core/strict_json.h"

#include "core/failures.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace StrictJson {

namespace {

// Never returns, so the readers can convert right after their check. A typical message is: key
// "age": expected an integer, got a text.
[[noreturn]] void fail(const QString &what, const QString &expected, const QJsonValue &value)
{
    throw TypeError(QStringLiteral("%1: expected %2, got %3").arg(what, expected, typeName(value)));
}

QString keyLabel(const QString &key)
{
    return QStringLiteral("key \"%1\"").arg(key);
}

// The readers below take the value's name as a function that builds it: a
// record reads many fields and names one only when it fails.
template <typename What> QString stringOf(const QJsonValue &value, const What &what)
{
    if (!value.isString())
        fail(what(), QStringLiteral("a text"), value);
    return value.toString();
}

template <typename What> qint64 intOf(const QJsonValue &value, const What &what)
{
    // Needed because toInteger() would turn a fraction such as 2.5 into its default of 0.
    if (!isInteger(value))
        fail(what(), QStringLiteral("an integer"), value);
    return value.toInteger();
}

template <typename What> bool boolOf(const QJsonValue &value, const What &what)
{
    if (!value.isBool())
        fail(what(), QStringLiteral("a boolean"), value);
    return value.toBool();
}

template <typename What> double numberOf(const QJsonValue &value, const What &what)
{
    // JSON has a single number type, so whole numbers pass here as well as fractions.
    if (!value.isDouble())
        fail(what(), QStringLiteral("a number"), value);
    return value.toDouble();
}

template <typename What> QJsonObject objectOf(const QJsonValue &value, const What &what)
{
    if (!value.isObject())
        fail(what(), QStringLiteral("an object"), value);
    return value.toObject();
}

template <typename What> QJsonArray arrayOf(const QJsonValue &value, const What &what)
{
    if (!value.isArray())
        fail(what(), QStringLiteral("a list"), value);
    return value.toArray();
}

template <typename What> Moment dateOf(const QJsonValue &value, const What &what)
{
    // A value that is not a text fails here with the usual type message; a text that does not
    // parse gets the date message below.
    const QString text = stringOf(value, what);
    const auto moment = Moment::parse(text);
    if (!moment)
        throw TypeError(QStringLiteral("%1: invalid date text \"%2\"").arg(what(), text));
    return *moment;
}

// The first bad element fails the whole list and is named by its index from zero: for ["a", 5]
// under the key tags, the message begins with key "tags"[1]. An empty array gives an empty list.
template <typename What> QStringList stringListOf(const QJsonValue &value, const What &what)
{
    const QJsonArray array = arrayOf(value, what);
    QStringList list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        list.append(
            stringOf(array.at(i), [&what, i] { return QStringLiteral("%1[%2]").arg(what()).arg(i); }));
    return list;
}

// The returned function refers to the caller's string and must not outlive it; the callers here
// use it up within a single expression.
auto named(const QString &what)
{
    return [&what] { return what; };
}

// Holds the key by reference as named() does, and builds the label only when a reader fails.
auto keyNamed(const QString &key)
{
    return [&key] { return keyLabel(key); };
}

// The result type comes from applying the reader to a dummy value inside decltype, which is never
// executed.
template <typename Reader>
auto optional(const QJsonObject &object, const QString &key, Reader read)
    -> std::optional<decltype(read(QJsonValue(), keyNamed(key)))>
{
    const QJsonValue value = object.value(key);
    // A missing key reads as undefined; an explicit null is treated the same way.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return read(value, keyNamed(key));
}

} // namespace

bool isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    // Goes by how Qt holds the number: toVariant() gives a LongLong for one held as an integer and
    // a double otherwise, so 7 qualifies and 2.5 does not.
    return value.toVariant().typeId() == QMetaType::LongLong;
}

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        // Split in two so that a failed integer read can say it got a fraction instead of just a
        // number.
        return isInteger(value) ? QStringLiteral("an integer") : QStringLiteral("a fraction");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    // This is what a require function reports for an absent key.
    case QJsonValue::Undefined:
        return QStringLiteral("nothing (missing)");
    }
    return QStringLiteral("unknown");
}

QJsonObject toObject(const QJsonValue &value, const QString &what)
{
    return objectOf(value, named(what));
}
QJsonArray toArray(const QJsonValue &value, const QString &what)
{
    return arrayOf(value, named(what));
}

QJsonObject parseObject(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Tested first, because a failed parse leaves a document that is not an object either, and the
    // parser's reason would be lost.
    if (error.error != QJsonParseError::NoError)
        throw TypeError(QStringLiteral("not JSON: %1").arg(error.errorString()));
    // A top-level array is valid JSON but is refused here.
    if (!document.isObject())
        throw TypeError(QStringLiteral("JSON text: expected an object"));
    return document.object();
}

// Nothing is converted: the number 5 fails rather than becoming "5".
QString toString(const QJsonValue &value, const QString &what)
{
    return stringOf(value, named(what));
}
qint64 toInt(const QJsonValue &value, const QString &what)
{
    return intOf(value, named(what));
}
bool toBool(const QJsonValue &value, const QString &what)
{
    return boolOf(value, named(what));
}
double toNumber(const QJsonValue &value, const QString &what)
{
    return numberOf(value, named(what));
}
Moment toDate(const QJsonValue &value, const QString &what)
{
    return dateOf(value, named(what));
}
QStringList toStringList(const QJsonValue &value, const QString &what)
{
    return stringListOf(value, named(what));
}

// A missing key reaches the reader as an undefined value and fails its type check, so no separate
// test for presence is needed. An empty text passes.
QString requireString(const QJsonObject &object, const QString &key)
{
    return stringOf(object.value(key), keyNamed(key));
}
qint64 requireInt(const QJsonObject &object, const QString &key)
{
    return intOf(object.value(key), keyNamed(key));
}
bool requireBool(const QJsonObject &object, const QString &key)
{
    return boolOf(object.value(key), keyNamed(key));
}
double requireNumber(const QJsonObject &object, const QString &key)
{
    return numberOf(object.value(key), keyNamed(key));
}
Moment requireDate(const QJsonObject &object, const QString &key)
{
    return dateOf(object.value(key), keyNamed(key));
}
QJsonObject requireObject(const QJsonObject &object, const QString &key)
{
    return objectOf(object.value(key), keyNamed(key));
}
QJsonArray requireArray(const QJsonObject &object, const QString &key)
{
    return arrayOf(object.value(key), keyNamed(key));
}
QStringList requireStringList(const QJsonObject &object, const QString &key)
{
    return stringListOf(object.value(key), keyNamed(key));
}

// The reader is a template and cannot be passed by name alone, so a generic lambda wraps it, here
// and in the functions below.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    return optional(object, key, [](const QJsonValue &v, const auto &what) { return stringOf(v, what); });
}
std::optional<qint64> optionalInt(const QJsonObject &object, const QString &key)
{
    return optional(object, key, [](const QJsonValue &v, const auto &what) { return intOf(v, what); });
}
// Has three outcomes, so callers must test for a value before its truth: a present false is not
// the same as no value.
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key)
{
    return optional(object, key, [](const QJsonValue &v, const auto &what) { return boolOf(v, what); });
}
std::optional<double> optionalNumber(const QJsonObject &object, const QString &key)
{
    return optional(object, key, [](const QJsonValue &v, const auto &what) { return numberOf(v, what); });
}
// A present text that Moment::parse rejects throws; it does not count as absent.
std::optional<Moment> optionalDate(const QJsonObject &object, const QString &key)
{
    return optional(object, key, [](const QJsonValue &v, const auto &what) { return dateOf(v, what); });
}
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key)
{
    return optional(object, key, [](const QJsonValue &v, const auto &what) { return objectOf(v, what); });
}
std::optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key)
{
    return optional(object, key, [](const QJsonValue &v, const auto &what) { return arrayOf(v, what); });
}
// An empty array gives an empty list, which stays distinct from the missing value of an absent
// key.
std::optional<QStringList> optionalStringList(const QJsonObject &object, const QString &key)
{
    return optional(object, key, [](const QJsonValue &v, const auto &what) { return stringListOf(v, what); });
}

} // namespace StrictJson
