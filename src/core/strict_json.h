#pragma once

#include "core/moment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

// Strict readers of decoded JSON. A required key that is missing, null or of
// another JSON type throws TypeError naming the key; an optional key that is
// missing or null reads as none (but a present value of the wrong type still
// throws). Integers are numbers written without fraction; booleans are never
// numbers and numbers never booleans.
namespace StrictJson {

bool isInteger(const QJsonValue &value);

QJsonObject toObject(const QJsonValue &value, const QString &what = QStringLiteral("value"));
QJsonArray toArray(const QJsonValue &value, const QString &what = QStringLiteral("value"));
// Decodes a whole JSON text that must be an object.
QJsonObject parseObject(const QByteArray &text);

QString toString(const QJsonValue &value, const QString &what = QStringLiteral("value"));
qint64 toInt(const QJsonValue &value, const QString &what = QStringLiteral("value"));
bool toBool(const QJsonValue &value, const QString &what = QStringLiteral("value"));
// Any JSON number, integer or fraction.
double toNumber(const QJsonValue &value, const QString &what = QStringLiteral("value"));
Moment toDate(const QJsonValue &value, const QString &what = QStringLiteral("value"));
QStringList toStringList(const QJsonValue &value, const QString &what = QStringLiteral("value"));

QString requireString(const QJsonObject &object, const QString &key);
qint64 requireInt(const QJsonObject &object, const QString &key);
bool requireBool(const QJsonObject &object, const QString &key);
double requireNumber(const QJsonObject &object, const QString &key);
Moment requireDate(const QJsonObject &object, const QString &key);
QJsonObject requireObject(const QJsonObject &object, const QString &key);
QJsonArray requireArray(const QJsonObject &object, const QString &key);
QStringList requireStringList(const QJsonObject &object, const QString &key);

std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
std::optional<qint64> optionalInt(const QJsonObject &object, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key);
std::optional<double> optionalNumber(const QJsonObject &object, const QString &key);
std::optional<Moment> optionalDate(const QJsonObject &object, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key);
std::optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key);
std::optional<QStringList> optionalStringList(const QJsonObject &object, const QString &key);

// The JSON type's name as error messages give it ("null", "text", "integer" ...).
QString typeName(const QJsonValue &value);

} // namespace StrictJson
