#pragma once

#include "api/http_request.h"

#include <QByteArray>
#include <QJsonValue>

// A reply with a status from 200 to 299.
struct HttpResponse {
    HttpRequest request;
    int status = 0;
    QByteArray contentType;
    // The decoded body: JSON values for a JSON content type (null for an empty
    // body), the text otherwise.
    QJsonValue data;
};
