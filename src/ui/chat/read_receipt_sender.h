#pragma once

#include "live/live_commands.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// Sends the read receipt of another user's direct message when its bubble
// shows. The reader's own copy of the message stays "sent" (only the sender's
// copy changes), so the bubble's status alone would send a receipt at every
// visibility report for ever; this sends one per message id per signed-in
// session (a new session, as after a sign-in, may read the message anew).
class ReadReceiptSender : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // A bus command: name and data.
    using Command = std::function<void(const QString &, const QVariant &)>;

    // The live channel's bus, unless another command sink is given.
    explicit ReadReceiptSender(Command command = {}, QObject *parent = nullptr);

    static ReadReceiptSender &instance();
    static ReadReceiptSender *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // `status` is the row's ChatMessageStatus position; only sent (0) asks for a receipt.
    // True when the command went out now.
    Q_INVOKABLE bool messageShown(const QString &messageId, int status);

private:
    LiveCommands m_commands;
    // The session whose receipts m_sent holds.
    quint64 m_session = 0;
    QSet<QString> m_sent;
};
