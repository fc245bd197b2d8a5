#pragma once

#include "api/http_request.h"
#include "core/failures.h"
#include "core/secure_store.h"
#include "core/strict_json.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QVariant>

#include <exception>
#include <optional>

// Steps that the REST services share.
namespace ServiceSupport {

// "Bearer " followed by the stored session token, or "Bearer " alone when none is stored.
QCoro::Task<QByteArray> bearer(SecureStore store);

HttpRequest request(const QByteArray &method, const QUrl &url);
HttpRequest authorized(const QByteArray &method, const QUrl &url, const QByteArray &authorization);

// The reply value, which must be a JSON object; anything else is a TypeError.
QJsonObject requireObject(const QJsonValue &reply);
QJsonArray requireArray(const QJsonValue &reply);

// A reply that must be a JSON array of objects, each read by T::fromJson.
template <typename T> QList<T> recordList(const QJsonValue &reply)
{
    const QJsonArray array = requireArray(reply);
    QList<T> records;
    records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        records.append(T::fromJson(StrictJson::toObject(array.at(i), QStringLiteral("reply[%1]").arg(i))));
    return records;
}

// The service's code of a failure: "message" of a failed reply whose body is
// a JSON object, as sent (a text or a list of texts); none otherwise.
std::optional<QVariant> serviceCode(const std::exception_ptr &error);
// The failed reply's body when the failure carries one that is a JSON object.
std::optional<QVariantMap> replyObject(const std::exception_ptr &error);

// A list of texts as "[a, b]".
QString listText(const QStringList &items);

} // namespace ServiceSupport
