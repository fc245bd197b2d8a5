/*
 * Holds the drafts in one map for the whole process and compares session numbers before a read or
 * write, so an ended session's drafts are dropped at the next use, not at logout itself.
 */
#include "ui/chat/chat_drafts.h"

#include "shell/session_lifetime.h"

ChatDrafts &ChatDrafts::instance()
{
    static ChatDrafts drafts;
    return drafts;
}

QString ChatDrafts::text(const QString &conversation)
{
    forgetEndedSession();
    return m_texts.value(conversation);
}

void ChatDrafts::keep(const QString &conversation, const QString &text)
{
    forgetEndedSession();
    if (text.isEmpty())
        m_texts.remove(conversation);
    else if (!conversation.isEmpty())
        m_texts.insert(conversation, text);
}

void ChatDrafts::forgetEndedSession()
{
    const quint64 session = SessionLifetime::instance().current();
    if (session == m_session)
        return;
    m_texts.clear();
    m_session = session;
}
