#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QUrl>

#include <functional>
#include <optional>

// A process-wide witness of every exchange of every HttpClient: the method,
// the address, when a reply came its status (none for a connection failure,
// a time-out or a cancel), and the moment the request was sent. Error
// reporting turns these into breadcrumbs and timings. The witness runs on the thread of the client that made
// the call, worker threads included, so it must be safe to call from any thread.
namespace HttpExchangeHook {

using Witness = std::function<void(const QByteArray &method, const QUrl &url, std::optional<int> status,
                                   const QDateTime &started)>;

// Replaces the witness; an empty one turns the hook off.
void setWitness(Witness witness);
void notify(const QByteArray &method, const QUrl &url, std::optional<int> status, const QDateTime &started);

} // namespace HttpExchangeHook
