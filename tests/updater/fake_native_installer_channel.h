#pragma once

#include "updater/io/method_channel_desktop_updater.h"
#include "updater/io/native_handler_missing_error.h"

#include <QStringList>
#include <functional>

// A scripted host for the channel "desktop_updater": each method answers
// from a handler the test sets; a method without handler is missing on the host.
class FakeNativeInstallerChannel : public NativeInstallerChannel {
public:
    using Handler = std::function<QVariant(const QVariant &arguments)>;

    void handle(const QString &method, Handler handler) { m_handlers.insert(method, std::move(handler)); }
    const QStringList &calls() const { return m_calls; }
    const QList<QVariant> &arguments() const { return m_arguments; }

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override
    {
        m_calls << method;
        m_arguments << arguments;
        const auto handler = m_handlers.constFind(method);
        if (handler == m_handlers.cend())
            throw NativeHandlerMissingError(method, MethodChannelDesktopUpdater::channelName());
        co_return (*handler)(arguments);
    }

private:
    QHash<QString, Handler> m_handlers;
    QStringList m_calls;
    QList<QVariant> m_arguments;
};
