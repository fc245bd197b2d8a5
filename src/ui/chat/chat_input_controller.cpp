/*
 * Hands typed messages to a command sink and reads drafts from the shared ChatDrafts store,
 * keeping no copy. A change of conversation therefore announces a new draft too. send passes the
 * message on under a fresh id, then clears the draft.
 */
#include "ui/chat/chat_input_controller.h"

#include "live/sockets_service.h"
#include "shell/background_service.h"
#include "ui/chat/chat_drafts.h"

#include <QUuid>

ChatInputController::ChatInputController(QObject *parent)
    : ChatInputController(
          [](const QString &name, const QVariant &data) { backgroundService().invoke(name, data); }, parent)
{
}

ChatInputController::ChatInputController(Command command, QObject *parent)
    : QObject(parent)
    , m_commands(std::move(command))
{
}

void ChatInputController::setConversation(const QString &conversation)
{
    if (conversation == m_conversation)
        return;
    // Stored before the signals, because draft looks its text up by this value.
    m_conversation = conversation;
    emit conversationChanged();
    emit draftChanged();
}

void ChatInputController::setMessageType(int type)
{
    if (type == m_messageType)
        return;
    m_messageType = type;
    emit messageTypeChanged();
}

QString ChatInputController::draft() const
{
    return ChatDrafts::instance().text(m_conversation);
}

void ChatInputController::keepDraft(const QString &text)
{
    // The check for equal text also ends the loop of a field that writes back the draft it was
    // just told of.
    if (m_conversation.isEmpty() || text == draft())
        return;
    ChatDrafts::instance().keep(m_conversation, text);
    emit draftChanged();
}

bool ChatInputController::sendsOnKey(int key, int modifiers)
{
    const auto held = Qt::KeyboardModifiers(modifiers);
    // Only Shift and the keypad hold a Return back; with Ctrl it still sends.
    return key == Qt::Key_Return && !held.testFlag(Qt::ShiftModifier) && !held.testFlag(Qt::KeypadModifier);
}

QString ChatInputController::send(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_commands.sendMessage(m_conversation, text, m_messageType, id);
    // Emits draftChanged only if a draft was stored, since keepDraft ignores an unchanged text.
    keepDraft({});
    return id;
}

QStringList ChatInputController::candidateIdsFor(const QStringList &joined, const QString &owner,
                                                 const QString &ownId)
{
    QStringList ids;
    for (const QString &id : joined) {
        if (id != ownId)
            ids << id;
    }
    // With a, b, c joined, owner d and own id b, the result is a, c, d.
    if (!owner.isEmpty() && owner != ownId)
        ids << owner;
    return ids;
}
