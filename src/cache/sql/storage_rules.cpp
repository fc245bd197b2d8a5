#include "cache/sql/storage_rules.h"

#include "core/failures.h"

namespace {

QVariant requireValue(const SqlRow &row, const QString &key) {
    const QVariant value = row.value(key);
    if (value.isNull())
        throw TypeError(
            QStringLiteral("Null check operator used on a null value: the column \"%1\" is NOT NULL")
                .arg(key));
    return value;
}

} // namespace

namespace StorageRules {

QVariant stored(const QString &text) {
    return text;
}

QVariant stored(qint64 integer) {
    return integer;
}

QVariant stored(bool boolean) {
    return qint64(boolean ? 1 : 0);
}

QVariant stored(const Moment &moment) {
    return moment.secondsSinceEpoch();
}

QVariant stored(const QStringList &list) {
    return StringListConverter::toSql(list);
}

QVariant stored(const QList<PlatformId> &platforms) {
    return PlatformListConverter::toSql(platforms);
}

QString readText(const SqlRow &row, const QString &key) {
    return requireValue(row, key).toString();
}

std::optional<QString> readOptionalText(const SqlRow &row, const QString &key) {
    const QVariant value = row.value(key);
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

qint64 readInteger(const SqlRow &row, const QString &key) {
    return requireValue(row, key).toLongLong();
}

bool readBoolean(const SqlRow &row, const QString &key) {
    return readInteger(row, key) != 0;
}

Moment readDateTime(const SqlRow &row, const QString &key) {
    return Moment::fromSecondsSinceEpoch(readInteger(row, key), false);
}

std::optional<Moment> readOptionalDateTime(const SqlRow &row, const QString &key) {
    if (row.value(key).isNull())
        return std::nullopt;
    return readDateTime(row, key);
}

QStringList readTextList(const SqlRow &row, const QString &key) {
    return StringListConverter::fromSql(readText(row, key));
}

QList<PlatformId> readPlatformList(const SqlRow &row, const QString &key) {
    return PlatformListConverter::fromSql(readText(row, key));
}

} // namespace StorageRules
