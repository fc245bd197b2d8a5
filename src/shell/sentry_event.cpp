/*
 * Turns a caught exception and the fields around it into the JSON object of one error report.
 * setException reduces the exception to two strings, so the report doesn't keep the error alive,
 * and toJson only reads the fields, so it can be called again with the same result.
 */
#include "shell/sentry_event.h"

#include "core/logger.h"

#include <QJsonArray>
#include <QUuid>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

QString demangled(const std::type_info &type)
{
    int status = 0;
    // Given no buffer, __cxa_demangle allocates the name with malloc, so it is released with free,
    // after the copy into result. On failure the raw type name serves instead.
    char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString result = QString::fromUtf8(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

QString typeName(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // typeid of a polymorphic reference gives the dynamic type: a thrown std::runtime_error is
        // named as such, not as std::exception.
        return demangled(typeid(e));
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return type ? demangled(*type) : QStringLiteral("unknown");
    }
}

} // namespace

QString SentryEvent::newEventId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

void SentryEvent::setException(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so typeName is called only for a held error.
    exceptionType = error ? typeName(error) : QStringLiteral("unknown");
    exceptionValue = describeError(error);
}

QJsonObject SentryEvent::toJson() const
{
    QJsonArray crumbs;
    for (const Breadcrumb &breadcrumb : breadcrumbs)
        crumbs.append(breadcrumb.toJson());
    const QJsonObject exception{
        {QStringLiteral("type"), exceptionType},
        {QStringLiteral("value"), exceptionValue},
        {QStringLiteral("mechanism"),
         QJsonObject{{QStringLiteral("type"), mechanism}, {QStringLiteral("handled"), handled}}},
    };
    return {
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("timestamp"), timestamp.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), level},
        {QStringLiteral("logger"), logger},
        {QStringLiteral("release"), release},
        {QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), QJsonArray{exception}}}},
        {QStringLiteral("breadcrumbs"), QJsonObject{{QStringLiteral("values"), crumbs}}},
        {QStringLiteral("tags"), QJsonObject::fromVariantMap(tags)},
        {QStringLiteral("contexts"), contexts},
    };
}
