#pragma once

#include "cache/records/attachment_companion.h"
#include "cache/records/attachment_data.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/table_info.h"

// The "attachment" table: attachments of chat messages (declared, not yet written by the client).
class AttachmentTable : public TableInfo {
public:
    using Row = AttachmentData;
    using Companion = AttachmentCompanion;

    AttachmentTable();
    // The row read from one row of a select's result, each column under the
    // ResultRow's prefix; a NULL in a NOT NULL column or a position outside
    // its enumeration fails the read.
    AttachmentData map(const ResultRow &row) const;
    // The same from a keyed row, with each column under "prefix.column" when a
    // prefix is given.
    AttachmentData map(const SqlRow &row, const QString &tablePrefix = {}) const;
    // Every row of a SelectQuery result, read under this table's (alias) name.
    QList<AttachmentData> mapRows(const QueryResult &result) const;
    IntegrityReport validateIntegrity(const AttachmentCompanion &record, bool isInserting = false) const;
};
