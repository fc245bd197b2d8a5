/*
 * Describes the "match" table and turns query results into match rows, with one reader behind each
 * form of input.
 */
#include "cache/records/match_table.h"

#include "cache/records/record_forms.h"

MatchTable::MatchTable()
    : TableInfo(QStringLiteral("match"), RecordFields::columns<MatchData>(), {QStringLiteral("id")})
{
}

MatchTable MatchTable::createAlias(const QString &alias) const
{
    MatchTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

MatchData MatchTable::map(const ResultRow &row) const
{
    return RecordFields::readRow<MatchData>(row);
}

MatchData MatchTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    // With tablePrefix "m", the title is looked up as "m.title"; with no prefix it is plain
    // "title".
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<MatchData> MatchTable::mapRows(const QueryResult &result) const
{
    return RecordFields::readRows(*this, result);
}

IntegrityReport MatchTable::validateIntegrity(const MatchCompanion &record, bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
