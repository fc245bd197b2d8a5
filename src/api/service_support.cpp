/*
 * Builds requests for the REST services and unwraps their replies and failures. A call typically
 * awaits bearer, hands the result to authorized, and passes the reply's data through requireObject
 * or requireArray; after a failure, serviceCode looks for the code in what replyObject takes out
 * of the exception.
 */
#include "api/service_support.h"

namespace ServiceSupport {

QCoro::Task<QByteArray> bearer(SecureStore store)
{
    const std::optional<QString> token = co_await store.read(QStringLiteral("token"));
    co_return QByteArrayLiteral("Bearer ") + token.value_or(QString()).toUtf8();
}

HttpRequest request(const QByteArray &method, const QUrl &url)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    return request;
}

HttpRequest authorized(const QByteArray &method, const QUrl &url, const QByteArray &authorization)
{
    HttpRequest result = request(method, url);
    result.setHeader("Authorization", authorization);
    return result;
}

QJsonObject requireObject(const QJsonValue &reply)
{
    return StrictJson::toObject(reply, QStringLiteral("reply"));
}

QJsonArray requireArray(const QJsonValue &reply)
{
    return StrictJson::toArray(reply, QStringLiteral("reply"));
}

std::optional<QVariantMap> replyObject(const std::exception_ptr &error)
{
    // Rethrowing is how an exception_ptr is examined by type, so the pointer must not be null.
    // Exceptions of other types end in the last handler and give none.
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        if (failure.hasReply() && failure.body().typeId() == QMetaType::QVariantMap)
            return failure.body().toMap();
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<QVariant> serviceCode(const std::exception_ptr &error)
{
    const auto body = replyObject(error);
    // A JSON null arrives as a valid variant, so isValid alone would let {"message": null} through
    // as a code.
    if (!body || !body->contains(QStringLiteral("message")) ||
        !body->value(QStringLiteral("message")).isValid() || body->value(QStringLiteral("message")).isNull())
        return std::nullopt;
    return body->value(QStringLiteral("message"));
}

QString listText(const QStringList &items)
{
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace ServiceSupport
