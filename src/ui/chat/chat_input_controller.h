#pragma once

#include "live/live_commands.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What a chat input's bar decides: which key sends, what a send hands to the
// live channel's bus, and the conversation's draft the field shows. Shared by
// the direct bar and the match bar.
class ChatInputController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversation READ conversation WRITE setConversation NOTIFY conversationChanged)
    // ChatMessageType position: 0 user (direct chats), 2 match.
    Q_PROPERTY(int messageType READ messageType WRITE setMessageType NOTIFY messageTypeChanged)
    // What was typed to the conversation and not sent (ChatDrafts): the field
    // shows it whenever the conversation changes.
    Q_PROPERTY(QString draft READ draft NOTIFY draftChanged)

public:
    using Command = std::function<void(const QString &, const QVariant &)>;

    // The live channel's bus, unless another command sink is given.
    explicit ChatInputController(QObject *parent = nullptr);
    ChatInputController(Command command, QObject *parent);

    QString conversation() const { return m_conversation; }
    void setConversation(const QString &conversation);
    int messageType() const { return m_messageType; }
    void setMessageType(int type);
    QString draft() const;

    // The field's text changed: it is the conversation's draft now.
    Q_INVOKABLE void keepDraft(const QString &text);

    // The main Return key without Shift sends; Shift+Return and the keypad's
    // Enter go to the field (a line break).
    Q_INVOKABLE static bool sendsOnKey(int key, int modifiers);

    // Who a match-chat message may mention: the joined players but the signed-in
    // user, in their order, then the owner unless that is the signed-in user.
    Q_INVOKABLE static QStringList candidateIdsFor(const QStringList &joined, const QString &owner,
                                                   const QString &ownId);

    // Sends the text exactly as typed (not trimmed) with a new version-4 UUID;
    // an empty text sends nothing. A sent text is no longer the conversation's
    // draft. Returns the id sent, or the empty text.
    Q_INVOKABLE QString send(const QString &text);

signals:
    void conversationChanged();
    void messageTypeChanged();
    void draftChanged();

private:
    LiveCommands m_commands;
    QString m_conversation;
    int m_messageType = 0;
};
