/*
 * Turns typed calls into named calls on the native channel and checks the shape of what comes
 * back. Each method packs its arguments into a QVariant, waits for the answer and, where it
 * returns one, accepts only a map or null. The version and capability queries treat a missing
 * native handler as having no answer; the other methods let that error reach the caller.
 */
#include "updater/io/method_channel_desktop_updater.h"

#include "core/failures.h"
#include "updater/io/native_handler_missing_error.h"

namespace {

// A key missing from the map arrives as a null QVariant and so counts as none, like an explicit
// null. Other types are refused, not converted: a build number sent as the integer 42 throws.
std::optional<QString> optionalText(const QVariant &value, const QString &key)
{
    if (value.isNull())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw TypeError(QStringLiteral("getCurrentVersionInfo %1 must be a string or null").arg(key));
    return value.toString();
}

QVariantMap answerMap(const QVariant &answer, const QString &method)
{
    // The type must be exactly QVariantMap, because toMap() would turn most other values into an
    // empty map and hide a malformed answer.
    if (answer.typeId() != QMetaType::QVariantMap)
        throw TypeError(QStringLiteral("%1 must answer with a map").arg(method));
    return answer.toMap();
}

} // namespace

MethodChannelDesktopUpdater::MethodChannelDesktopUpdater(NativeInstallerChannel *channel)
    : m_channel(channel)
{
}

QCoro::Task<std::optional<DesktopUpdaterPlatform::VersionAnswer>>
MethodChannelDesktopUpdater::getCurrentVersionInfo()
{
    QVariant answer;
    try {
        const QString method = QString::fromLatin1("getCurrentVersionInfo");
        const QVariant noArguments;
        answer = co_await m_channel->invokeMethod(method, noArguments);
    } catch (const NativeHandlerMissingError &) {
        // No handler means that no version is known here, which the caller can tell apart from a
        // failed call, as that still throws.
        co_return std::nullopt;
    }
    if (answer.isNull())
        co_return std::nullopt;
    const QVariantMap map = answerMap(answer, QStringLiteral("getCurrentVersionInfo"));
    // Both keys are always inserted, with an empty optional where the native side gave no value,
    // so callers can look them up without testing for presence.
    VersionAnswer result;
    result.insert(QStringLiteral("version"),
                  optionalText(map.value(QStringLiteral("version")), QStringLiteral("version")));
    result.insert(QStringLiteral("buildNumber"),
                  optionalText(map.value(QStringLiteral("buildNumber")), QStringLiteral("buildNumber")));
    co_return result;
}

QCoro::Task<> MethodChannelDesktopUpdater::installUpdate(QVariantMap request)
{
    const QString method = QString::fromLatin1("installUpdate");
    const QVariant argument(request);
    // The answer is dropped; success means only that the call came back without an exception.
    co_await m_channel->invokeMethod(method, argument);
}

QCoro::Task<QVariantMap> MethodChannelDesktopUpdater::queryInstallTransaction(QString transactionId)
{
    const QString method = QString::fromLatin1("queryInstallTransaction");
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("transactionId"), transactionId);
    const QVariant argument(arguments);
    const QVariant answer = co_await m_channel->invokeMethod(method, argument);
    // A null answer becomes an empty map, so callers handle one type; anything else that is not a
    // map throws.
    if (answer.isNull())
        co_return QVariantMap();
    co_return answerMap(answer, method);
}

// Takes the same argument and treats the answer the same way as queryInstallTransaction; only the
// method name sent to the channel differs.
QCoro::Task<QVariantMap> MethodChannelDesktopUpdater::recoverPendingInstallTransaction(QString transactionId)
{
    const QString method = QString::fromLatin1("recoverPendingInstallTransaction");
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("transactionId"), transactionId);
    const QVariant argument(arguments);
    const QVariant answer = co_await m_channel->invokeMethod(method, argument);
    if (answer.isNull())
        co_return QVariantMap();
    co_return answerMap(answer, method);
}

QCoro::Task<> MethodChannelDesktopUpdater::openMacOSBackgroundItemsSettings()
{
    const QString method = QString::fromLatin1("openMacOSBackgroundItemsSettings");
    const QVariant noArguments;
    // Sent without arguments on whatever platform this runs; a missing handler surfaces as an
    // exception.
    co_await m_channel->invokeMethod(method, noArguments);
}

QCoro::Task<QVariantMap> MethodChannelDesktopUpdater::getInstallCapability()
{
    const QString method = QString::fromLatin1("getInstallCapability");
    const QVariant noArguments;
    QVariant answer;
    try {
        answer = co_await m_channel->invokeMethod(method, noArguments);
    } catch (const NativeHandlerMissingError &) {
        // The same empty map as for a null answer, so a caller cannot tell a missing handler from
        // a handler with nothing to report.
        co_return QVariantMap();
    }
    if (answer.isNull())
        co_return QVariantMap();
    co_return answerMap(answer, method);
}
