#pragma once

#include "cache/sql/query_result.h"
#include "cache/sql/write_result.h"

#include <exception>

// The database worker's answer to one request: the rows of a select (of each
// select of a group), the outcome of a write, or the error the request raised.
struct DatabaseReply {
    QueryResult rows{};
    QList<QueryResult> each{};
    WriteResult write{};
    std::exception_ptr error{};
};
