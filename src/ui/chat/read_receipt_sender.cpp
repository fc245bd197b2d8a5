/*
 * Turns reports of shown bubbles into read commands, with m_sent as the record of ids already
 * handled; a changed session number empties that record before the id is looked up.
 */
#include "ui/chat/read_receipt_sender.h"

#include "live/sockets_service.h"
#include "models/enumerations.h"
#include "shell/background_service.h"
#include "shell/session_lifetime.h"

#include <QQmlEngine>

ReadReceiptSender::ReadReceiptSender(Command command, QObject *parent)
    : QObject(parent)
    , m_commands(command ? std::move(command) : [](const QString &name, const QVariant &data) {
        backgroundService().invoke(name, data);
    })
{
}

ReadReceiptSender &ReadReceiptSender::instance()
{
    static ReadReceiptSender sender;
    return sender;
}

ReadReceiptSender *ReadReceiptSender::create(QQmlEngine *, QJSEngine *)
{
    // The instance is a function-local static, so the QML engine must not take ownership and
    // delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

bool ReadReceiptSender::messageShown(const QString &messageId, int status)
{
    if (const quint64 session = SessionLifetime::instance().current(); session != m_session) {
        m_session = session;
        m_sent.clear();
    }
    if (messageId.isEmpty() || status != static_cast<int>(ChatMessageStatus::sent) ||
        m_sent.contains(messageId))
        return false;
    // Recorded before the command goes out, so a repeated report of this id returns false.
    m_sent.insert(messageId);
    m_commands.markRead(messageId);
    return true;
}
