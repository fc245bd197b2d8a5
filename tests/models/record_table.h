#pragma once

// Data-table helpers shared by the record tests: fixtures, objects with one key
// changed, the failure a read ends with, and the rows every strict reader must
// pass (each required key missing, null and of other JSON types).

#include "core/failures.h"
#include "models/ordered_json_object.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace RecordTable {

// Reads one record from an object and gives what its writer writes.
using Codec = std::function<OrderedJsonObject(const QJsonObject &)>;

struct Entry {
    // File name in the test data folder of a full reply for the record.
    QString fixture;
    Codec codec;
};
using Registry = QHash<QString, Entry>;

template <typename R> Entry entry(const char *fixture)
{
    return {QString::fromLatin1(fixture),
            [](const QJsonObject &o) { return R::fromJson(o).toOrderedJson(); }};
}

inline QJsonObject fixture(const QString &name)
{
    QFile file(qEnvironmentVariable("QUORVANE_TEST_DATA") + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s cannot be read", qPrintable(name));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("fixture %s is no JSON object", qPrintable(name));
    return document.object();
}

// The object with the key set to the value; an undefined value removes the key.
inline QJsonObject withValue(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// The name of the failure type an action ends with, or "none".
inline QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const TypeError &) {
        return QStringLiteral("TypeError");
    } catch (const RangeError &) {
        return QStringLiteral("RangeError");
    } catch (const ArgumentError &) {
        return QStringLiteral("ArgumentError");
    } catch (const Exception &e) {
        return QStringLiteral("Exception: ") + e.message();
    }
    return QStringLiteral("none");
}

enum class Kind { text, integer, boolean, textList, intList, date, object, objectList };

// Values of other JSON types than the kind, with a label each.
inline QList<std::pair<const char *, QJsonValue>> wrongValues(Kind kind)
{
    const QJsonValue text(QStringLiteral("1"));
    const QJsonValue integer(1);
    const QJsonValue fraction(1.5);
    const QJsonValue boolean(true);
    const QJsonValue object(QJsonObject{});
    switch (kind) {
    case Kind::text:
        return {{"integer", integer}, {"boolean", boolean}, {"object", object}};
    case Kind::integer:
        return {{"text", text}, {"fraction", fraction}, {"boolean", boolean}};
    case Kind::boolean:
        return {{"integer", integer}, {"text", QJsonValue(QStringLiteral("true"))}};
    case Kind::textList:
        return {{"text", text}, {"list with an integer", QJsonArray{QStringLiteral("a"), 1}}};
    case Kind::intList:
        return {{"text", text}, {"list with a text", QJsonArray{4, QStringLiteral("18")}}};
    case Kind::date:
        return {{"integer", QJsonValue(qint64(1714588200000))},
                {"not a date", QJsonValue(QStringLiteral("soon"))},
                {"month 13", QJsonValue(QStringLiteral("2024-13-01T00:00:00Z"))}};
    case Kind::object:
        return {{"list", QJsonArray{}}, {"text", text}};
    case Kind::objectList:
        return {{"object", object}, {"list with a text", QJsonArray{text}}};
    }
    return {};
}

// Columns of the changed-key tables: record name, key, the value put under
// the key (undefined removes it), the failure expected ("none" for a read
// that succeeds) and, for a read that succeeds, what the writer then writes
// under the key (undefined: the key is left out).
inline void addColumns()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QJsonValue>("written");
}

inline void addRow(const char *record, const char *key, const QString &label, const QJsonValue &value,
                   const QString &failure, const QJsonValue &written = QJsonValue::Undefined)
{
    QTest::newRow(
        qPrintable(QStringLiteral("%1.%2 %3").arg(QLatin1String(record), QLatin1String(key), label)))
        << QString::fromLatin1(record) << QString::fromLatin1(key) << value << failure << written;
}

// A read that succeeds and writes `written` under the key.
inline void addReadRow(const char *record, const char *key, const QString &label, const QJsonValue &value,
                       const QJsonValue &written)
{
    addRow(record, key, label, value, QStringLiteral("none"), written);
}

inline void addRequiredKeyRows(const char *record, const QList<std::pair<const char *, Kind>> &keys)
{
    const QString typeError = QStringLiteral("TypeError");
    for (const auto &[key, kind] : keys) {
        addRow(record, key, QStringLiteral("missing"), QJsonValue::Undefined, typeError);
        addRow(record, key, QStringLiteral("null"), QJsonValue::Null, typeError);
        for (const auto &[label, value] : wrongValues(kind))
            addRow(record, key, QStringLiteral("as ") + QLatin1String(label), value, typeError);
    }
}

// A date key read from texts with and without zone: a zone gives a UTC
// moment written with "Z", no zone a local moment written without one.
inline void addDateRows(const char *record, const char *key)
{
    const auto same = [&](const char *label, const char *text) {
        addReadRow(record, key, QString::fromLatin1(label), QString::fromLatin1(text),
                   QString::fromLatin1(text));
    };
    same("utc", "2024-05-01T18:30:00.000Z");
    same("utc with microseconds", "2024-05-01T18:30:00.123456Z");
    same("no zone", "2024-05-01T18:30:00.250");
    same("no zone with microseconds", "2024-05-01T18:30:00.000001");
    addReadRow(record, key, QStringLiteral("offset"), QStringLiteral("2024-05-01T18:30:00+05:45"),
               QStringLiteral("2024-05-01T12:45:00.000Z"));
    addReadRow(record, key, QStringLiteral("blank separator"), QStringLiteral("2024-05-01 18:30:00"),
               QStringLiteral("2024-05-01T18:30:00.000"));
    addReadRow(record, key, QStringLiteral("date only"), QStringLiteral("2024-05-01"),
               QStringLiteral("2024-05-01T00:00:00.000"));
}

// Reads the record's fixture with the key changed; returns what the writer
// wrote, or the failure's name in `failure`.
inline OrderedJsonObject readChanged(const Registry &registry, const QString &record, const QString &key,
                                     const QJsonValue &value, QString *failure)
{
    const Entry &e = registry[record];
    const QJsonObject input = withValue(fixture(e.fixture), key, value);
    OrderedJsonObject written;
    *failure = failureOf([&] { written = e.codec(input); });
    return written;
}

// Runs one row of a changed-key table.
inline void checkChangedKey(const Registry &registry)
{
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, failure);
    QFETCH(QJsonValue, written);
    QString actualFailure;
    const OrderedJsonObject output = readChanged(registry, record, key, value, &actualFailure);
    QCOMPARE(actualFailure, failure);
    if (failure == QLatin1String("none")) {
        QCOMPARE(output.toObject().value(key), written);
        QCOMPARE(output.keys().contains(key), !written.isUndefined());
    }
}

// Columns of the round-trip table: record name and the keys its writer
// writes, in order.
inline void addRoundTripColumns()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("keys");
}

inline void addRoundTripRow(const char *record, const char *keys)
{
    QTest::newRow(record) << QString::fromLatin1(record) << QString::fromLatin1(keys).split(QLatin1Char(' '));
}

// A full reply read and written back gives the same object with the keys in
// the record's order, and reading the written text gives the same again.
inline void checkRoundTrip(const Registry &registry)
{
    QFETCH(QString, record);
    QFETCH(QStringList, keys);
    const Entry &e = registry[record];
    const QJsonObject reply = fixture(e.fixture);
    const OrderedJsonObject written = e.codec(reply);
    QCOMPARE(written.keys(), keys);
    QCOMPARE(written.toObject(), reply);
    const QJsonDocument text = QJsonDocument::fromJson(written.toJsonText());
    QVERIFY(text.isObject());
    QCOMPARE(e.codec(text.object()).toObject(), reply);
}

} // namespace RecordTable
