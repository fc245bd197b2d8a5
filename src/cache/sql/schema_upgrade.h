#pragma once

#include "cache/sql/database_connection.h"

// The schema check, run on the database worker: a new file gets the layout,
// a file of an earlier version is upgraded, and one of a later version is
// used as it is or, when this version cannot read it, set aside for a fresh
// file (see DatabaseConnection::Schema).
class SchemaUpgrade {
public:
    // Brings the database of `file` to `schema`; throws when the file's
    // version has no way up.
    static void run(SqliteDatabase &database, const DatabaseConnection::Schema &schema, const QString &file);
};
