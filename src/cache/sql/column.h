#pragma once

#include "cache/sql/sql_expression.h"

#include <QString>
#include <QVariant>

// How a column's values are stored: the row type decides the SQL type.
enum class ColumnKind { text, integer, boolean, dateTime, enumeration, textList, platformList };

// One column of the fixed schema: its SQL name, the row field that holds it,
// how it is stored and declared, and the table (or alias) it belongs to.
// Comparisons build conditions over the column; their operands are stored
// values (see StorageRules) and are always bound.
class Column {
public:
    Column(QString name, QString fieldName, ColumnKind kind, bool nullable, QString defaultSql = {},
           QString constraint = {});

    // The moment of the insert in whole seconds since the epoch, as a default.
    static QString currentTimeDefault();

    const QString &name() const { return m_name; }
    const QString &fieldName() const { return m_fieldName; }
    ColumnKind kind() const { return m_kind; }
    bool isNullable() const { return m_nullable; }
    // The default as written after " DEFAULT ", or empty for none.
    const QString &defaultSql() const { return m_defaultSql; }
    // The column constraint; a boolean's "CHECK (...)" comes from its kind.
    QString constraint() const;
    // The name of the table or alias the column is read from.
    const QString &tableName() const { return m_tableName; }

    // A column is optional when it is NULL or has a default.
    bool isRequiredOnInsert() const { return !m_nullable && m_defaultSql.isEmpty(); }
    // The integrity check leaves out enumeration and list columns.
    bool isCoveredByIntegrityCheck() const;
    QString sqlType() const;
    // "name" TYPE NOT NULL DEFAULT x CONSTRAINT, as the creation statement declares it.
    QString declaration() const;
    // "table"."name"
    QString qualifiedName() const;
    // The key of this column in a result row of SelectQuery: "table.name".
    QString resultKey() const;

    Column inTable(const QString &tableName) const;

    SqlExpression equals(const QVariant &stored) const;
    SqlExpression equalsColumn(const Column &other) const;
    SqlExpression isNull() const;
    SqlExpression isNotNull() const;
    // An empty list matches no row.
    SqlExpression isIn(const QVariantList &stored) const;
    SqlExpression isNotIn(const QVariantList &stored) const;
    SqlExpression like(const QString &pattern) const;
    SqlExpression isSmallerThan(const QVariant &stored) const;
    SqlExpression isSmallerOrEqual(const QVariant &stored) const;
    SqlExpression isBiggerThan(const QVariant &stored) const;
    SqlExpression isBiggerOrEqual(const QVariant &stored) const;
    // The row comes before (stored, tieStored) in the order of this column and
    // then `tieBreak`: ("date", "id") < (?, ?), which an index over both columns
    // answers as one range.
    SqlExpression precedes(const QVariant &stored, const Column &tieBreak, const QVariant &tieStored) const;

private:
    static QString qualify(const QString &tableName, const QString &name);
    SqlExpression compare(const QString &op, const QVariant &stored) const;

    QString m_name;
    QString m_fieldName;
    ColumnKind m_kind;
    bool m_nullable;
    QString m_defaultSql;
    QString m_constraint;
    QString m_tableName;
    // Built with every change of the table: statements name columns often.
    QString m_qualifiedName;
};
