/*
 * Swaps a message's shown start for its full text once an asynchronous cache read ends. A new id
 * resets the state and starts load, whose result pieces and copy then use; a copy asked for
 * earlier waits in m_copyWhenLoaded until load finishes.
 */
#include "ui/chat/whole_message_text.h"

#include "cache/repository_manager.h"
#include "ui/chat/chat_message_text.h"

#include <QCoroTask>
#include <QPointer>

static_assert(ChatMessageRepository::listedContentLength > ChatMessageText::shownLength,
              "the lists read more of a message than a bubble shows, so a bubble knows when it is cut");

WholeMessageText::WholeMessageText(QObject *parent)
    : WholeMessageText(RepositoryManager::instance().chatMessage, parent)
{
}

WholeMessageText::WholeMessageText(ChatMessageRepository &messages, QObject *parent)
    : QObject(parent)
    , m_messages(&messages)
{
}

void WholeMessageText::setMessageId(const QString &id)
{
    if (id == m_messageId)
        return;
    m_messageId = id;
    m_whole.clear();
    m_loaded = false;
    emit messageIdChanged();
    emit piecesChanged();
    if (!id.isEmpty())
        QCoro::connect(load(id), this, [] {});
}

void WholeMessageText::setShown(const QString &shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    // Once loaded, pieces no longer depends on the shown start, so its views need no notice.
    if (!m_loaded)
        emit piecesChanged();
}

QStringList WholeMessageText::pieces() const
{
    return ChatMessageText::pieces(m_loaded ? m_whole : m_shown);
}

QCoro::Task<> WholeMessageText::load(QString id)
{
    QPointer<WholeMessageText> self(this);
    std::optional<QString> whole;
    try {
        whole = co_await m_messages->wholeContent(id);
    } catch (...) {
        // The cache could not be read: the shown start stands for the message.
    }
    // The object may be gone or given another id during the wait; a late answer must not replace
    // the newer message's text.
    if (!self || id != m_messageId)
        co_return;
    // Without a cached text the current start is kept as the whole, and m_loaded still becomes
    // true, so a waiting copy completes.
    m_whole = whole.value_or(m_shown);
    m_loaded = true;
    emit piecesChanged();
    if (m_copyWhenLoaded)
        copyNow();
}

void WholeMessageText::copy()
{
    if (m_loaded || m_messageId.isEmpty()) {
        copyNow();
        return;
    }
    m_copyWhenLoaded = true;
}

void WholeMessageText::copyNow()
{
    m_copyWhenLoaded = false;
    ChatMessageText::copy(m_loaded ? m_whole : m_shown);
    emit copied();
}
