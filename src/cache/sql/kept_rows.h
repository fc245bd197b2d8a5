#pragma once

#include <QString>

// Rows of one table that a cache file takes over from another file it
// replaces (a fresh file beside one this client cannot read, a migration's
// copy put back): the rows of `table` in the other file that `condition`
// selects. The other file is attached under the schema name `source`, so a
// condition names its tables as source."table"; its own column names are
// those of the table it filters. Only the columns both files have are copied,
// and a row the file cannot take (a key it holds, a missing required value)
// is left out. With `exactly`, the file's own rows that the condition selects
// and the other file no longer holds go first: the file ends with the other
// file's set of those rows.
struct KeptRows {
    static constexpr const char *source = "carried";

    QString table;
    QString condition;
    bool exactly = false;
};
