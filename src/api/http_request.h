#pragma once

#include "api/cancel_handle.h"
#include "api/multipart_form.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

// One request as the HTTP client sends it and its hooks see it.
struct HttpRequest {
    using Header = std::pair<QByteArray, QByteArray>;
    // Bytes sent and bytes in all, as the transport reports them.
    using SendProgress = std::function<void(qint64 sent, qint64 total)>;

    QByteArray method = "GET";
    QUrl url;
    QList<Header> headers;
    // A JSON body, sent as JSON text with "Content-Type: application/json"
    // unless a content-type header is given.
    std::optional<QJsonValue> json;
    std::optional<MultipartForm> form;
    QPointer<CancelHandle> cancel;
    SendProgress onSendProgress;
    // Whether the request logger may write the request's and the reply's
    // bodies; calls whose bodies are secrets as a whole turn these off.
    bool logRequestBody = true;
    bool logResponseBody = true;

    // The value of a header by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Replaces any header of the same case-insensitive name.
    void setHeader(const QByteArray &name, const QByteArray &value);
    bool hasBody() const { return json.has_value() || form.has_value(); }
};
