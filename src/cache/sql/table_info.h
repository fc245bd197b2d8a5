#pragma once

#include "cache/sql/column.h"
#include "cache/sql/column_values.h"
#include "cache/sql/integrity_report.h"

#include <QHash>
#include <QList>
#include <QStringList>

// The description of one table of the fixed schema (or of an alias of it):
// its columns in declaration order, its key, its creation statement, and the
// integrity check that every write passes first. The typed table classes
// derive from it and add their row reader.
class TableInfo {
public:
    TableInfo(QString actualTableName, QList<Column> columns, QStringList primaryKey);

    const QString &actualTableName() const { return m_actualTableName; }
    // The alias when made by createAlias, else the table name.
    const QString &aliasedName() const { return m_aliasedName; }
    bool isAlias() const { return m_aliasedName != m_actualTableName; }
    const QList<Column> &columns() const { return m_columns; }
    const QHash<QString, Column> &columnsByName() const { return m_columnsByName; }
    // The column of that SQL name, under this table's alias; ArgumentError for
    // a name outside the schema, so no other identifier reaches a statement.
    const Column &column(const QString &name) const;
    const QStringList &primaryKey() const { return m_primaryKey; }
    // SQLite's implicit "rowid" under this table's alias: it grows with every
    // row first stored, and an upsert or update keeps it, so it orders rows by
    // arrival where their stored values tie.
    Column rowId() const;
    QList<QStringList> uniqueKeys() const { return {}; }

    // Every column under its result key ("table"."column" AS "table.column"),
    // as a select that reads the whole row lists them.
    const QString &resultColumns() const { return m_resultColumns; }

    QString createStatement() const;
    // The table as a FROM or JOIN names it: "match", or "user" AS "alias".
    QString fromClause() const;

    // Checks the present columns of a record before a write.
    IntegrityReport validateIntegrity(const ColumnValues &present, bool isInserting) const;

    // Same table and same alias.
    bool operator==(const TableInfo &other) const;

protected:
    void renameTo(const QString &alias);

private:
    void bindColumns();

    QString m_actualTableName;
    QString m_aliasedName;
    QList<Column> m_columns;
    QHash<QString, Column> m_columnsByName;
    QString m_resultColumns;
    Column m_rowId{QStringLiteral("rowid"), QStringLiteral("rowid"), ColumnKind::integer, false};
    QStringList m_primaryKey;
};

size_t qHash(const TableInfo &table, size_t seed = 0);

// The key of a column in a result row read with a table prefix.
QString prefixedKey(const QString &tablePrefix, const QString &column);
