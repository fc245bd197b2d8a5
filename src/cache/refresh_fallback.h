#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

// A stale row is refreshed from the service, but the cache stays the best
// answer while the service cannot give the row: a start on a cache from
// yesterday, without the network, still shows what the cache holds. An answer
// of the service itself (a refusal such as 401, 403 or 404, or its own failure,
// 500) is passed on.
namespace RefreshFallback {

// Whether the failure left the service's word unknown: no answer came (refused
// connection, time-out, a dropped connection) or a gateway answered that the
// service is unavailable (502, 503, 504). A failure nested in another one
// (std::throw_with_nested) counts as the nested one.
bool serviceUnreachable(const std::exception_ptr &failure);

// Writes the debug line of a refresh in `operation` that kept the cached row.
void writeKeptRow(const QString &operation, const std::exception_ptr &failure);

// The row that `refresh` answers; while the service cannot be reached, the
// cached row of any age instead. Without a cached row the failure goes on.
template <typename Row>
QCoro::Task<Row> refreshedOrCached(QCoro::Task<Row> refresh, std::optional<Row> cached, QString operation)
{
    std::exception_ptr failure;
    try {
        co_return co_await std::move(refresh);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!cached || !serviceUnreachable(failure))
        std::rethrow_exception(failure);
    writeKeptRow(operation, failure);
    co_return *cached;
}

} // namespace RefreshFallback
