#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

// What was typed into a conversation's field and not sent, per conversation,
// for every field that shows that conversation. The drafts belong to the
// signed-in session that typed them: once it ends (a logout), all are gone.
class ChatDrafts {
public:
    static ChatDrafts &instance();

    // The empty text when the conversation has no draft.
    QString text(const QString &conversation);
    // An empty text (or conversation) keeps nothing.
    void keep(const QString &conversation, const QString &text);

private:
    void forgetEndedSession();

    QHash<QString, QString> m_texts;
    quint64 m_session = 0;
};
