#include "updater/io/native_install_transaction_status.h"

#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_state_error.h"

namespace {

const QStringList &stateNames()
{
    static const QStringList names{QStringLiteral("unknown"),        QStringLiteral("prepared"),
                                   QStringLiteral("commitAccepted"), QStringLiteral("completed"),
                                   QStringLiteral("cancelled"),      QStringLiteral("expired"),
                                   QStringLiteral("rolledBack"),     QStringLiteral("manualActionRequired")};
    return names;
}

const QStringList &resultCodeNames()
{
    static const QStringList names{QStringLiteral("none"),
                                   QStringLiteral("accepted"),
                                   QStringLiteral("succeeded"),
                                   QStringLiteral("rejected"),
                                   QStringLiteral("endpointUnavailable"),
                                   QStringLiteral("authenticationFailed"),
                                   QStringLiteral("invalidResponse"),
                                   QStringLiteral("recoveryRequired"),
                                   QStringLiteral("relaunchFailure")};
    return names;
}

// A position within the list, else the exact name; -1 when neither.
int positionOrName(const QVariant &value, const QStringList &names)
{
    const int type = value.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
        type == QMetaType::ULongLong) {
        const qint64 position = value.toLongLong();
        if (position >= 0 && position < names.size())
            return int(position);
        return -1;
    }
    if (type == QMetaType::QString)
        return int(names.indexOf(value.toString()));
    return -1;
}

} // namespace

NativeInstallTransactionStatus NativeInstallTransactionStatus::fromJson(const QVariantMap &map)
{
    const QVariant id = map.value(QStringLiteral("transactionId"));
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty())
        throw UpdateFormatError(QStringLiteral("Native helper status is missing transactionId."));
    const int state = positionOrName(map.value(QStringLiteral("state")), stateNames());
    if (state < 0)
        throw UpdateFormatError(QStringLiteral("Native helper status has an invalid state."));
    const int code = positionOrName(map.value(QStringLiteral("resultCode")), resultCodeNames());
    if (code < 0)
        throw UpdateFormatError(QStringLiteral("Native helper status has an invalid result code."));
    NativeInstallTransactionStatus status;
    status.transactionId = id.toString();
    status.state = State(state);
    status.resultCode = ResultCode(code);
    const QVariant detail = map.value(QStringLiteral("detail"));
    if (detail.typeId() == QMetaType::QString)
        status.detail = detail.toString();
    const QVariant cause = map.value(QStringLiteral("failureCause"));
    if (cause.typeId() == QMetaType::QString)
        status.failureCause = InstallFailureCauses::fromName(cause.toString());
    const QVariant installed = map.value(QStringLiteral("applicationDirectory"));
    if (installed.typeId() == QMetaType::QString)
        status.applicationDirectory = installed.toString();
    const QVariant previous = map.value(QStringLiteral("previousDirectory"));
    if (previous.typeId() == QMetaType::QString)
        status.previousDirectory = previous.toString();
    return status;
}

QVariantMap NativeInstallTransactionStatus::toJson() const
{
    QVariantMap map{{QStringLiteral("transactionId"), transactionId},
                    {QStringLiteral("state"), int(state)},
                    {QStringLiteral("resultCode"), int(resultCode)}};
    if (detail)
        map.insert(QStringLiteral("detail"), *detail);
    if (failureCause)
        map.insert(QStringLiteral("failureCause"), InstallFailureCauses::name(*failureCause));
    if (applicationDirectory)
        map.insert(QStringLiteral("applicationDirectory"), *applicationDirectory);
    if (previousDirectory)
        map.insert(QStringLiteral("previousDirectory"), *previousDirectory);
    return map;
}

QString NativeInstallTransactionStatus::stateName(State state)
{
    return stateNames().value(int(state));
}

QString NativeInstallTransactionStatus::resultCodeName(ResultCode code)
{
    return resultCodeNames().value(int(code));
}

NativeInstallRecovery::NativeInstallRecovery(DesktopUpdaterPlatform *platform)
    : m_platform(platform)
{
}

QCoro::Task<NativeInstallTransactionStatus> NativeInstallRecovery::query(QString transactionId)
{
    co_return co_await invokeTransactionStatus(false, std::move(transactionId));
}

QCoro::Task<NativeInstallTransactionStatus> NativeInstallRecovery::recover(QString transactionId)
{
    co_return co_await invokeTransactionStatus(true, std::move(transactionId));
}

QCoro::Task<NativeInstallTransactionStatus>
NativeInstallRecovery::invokeTransactionStatus(bool recover, QString transactionId)
{
    if (transactionId.isEmpty())
        throw UpdateArgumentError(QStringLiteral("transactionId"), QStringLiteral("must not be empty"));
    QVariantMap reply;
    if (recover)
        reply = co_await m_platform->recoverPendingInstallTransaction(transactionId);
    else
        reply = co_await m_platform->queryInstallTransaction(transactionId);
    if (reply.isEmpty())
        throw UpdateStateError(QStringLiteral("Native helper returned no transaction status."));
    const NativeInstallTransactionStatus status = NativeInstallTransactionStatus::fromJson(reply);
    if (status.transactionId != transactionId)
        throw UpdateFormatError(QStringLiteral("Native helper changed the transaction binding."));
    co_return status;
}
