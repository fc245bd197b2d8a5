/*
 * Turns typing into delayed user searches and their answers into what the page shows. edit()
 * starts a timer per change, pauseEnded() lets only the last one start search(), and results reach
 * the page through show(). Two counters guard this: pending edits decide when to ask, the
 * generation decides whether an answer still counts.
 */
#include "ui/connections/user_search.h"

#include "core/failures.h"
#include "models/shown_text.h"
#include "models/user.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

UserSearch::UserSearch(QObject *parent)
    : QObject(parent)
{
}

QVariantList UserSearch::usersOf(const QJsonValue &reply)
{
    if (reply.isObject())
        return {};
    if (!reply.isArray())
        throw TypeError(u"the user search answered neither a list nor a map"_s);
    QVariantList users;
    for (const QJsonValue &item : reply.toArray()) {
        // Each row gets a record of its own: its button writes live status changes into it.
        const SimpleUser user = SimpleUser::fromJson(item);
        users.append(ShownText::userFields(SimpleUser::fromJson(user.toJson()).toJson().toVariantMap()));
    }
    return users;
}

void UserSearch::edit(const QString &text)
{
    m_logger.debug(text);
    m_text = text;
    ++m_generation;
    setPendingEdits(m_pendingEdits + 1);
    show(Empty);
    // Earlier timers are not stopped, only counted. With edits at 0 and 600 ms the count reaches
    // 2; the timer at 1000 ms lowers it to 1 and does nothing, the one at 1600 ms reaches 0 and
    // searches.
    QTimer::singleShot(pauseMs, this, &UserSearch::pauseEnded);
}

void UserSearch::pauseEnded()
{
    setPendingEdits(m_pendingEdits - 1);
    if (m_pendingEdits != 0 || m_text.isEmpty())
        return;
    show(Searching);
    QCoro::connect(search(m_text, m_generation), this, [] {});
}

QCoro::Task<> UserSearch::search(QString text, quint64 generation)
{
    QPointer<UserSearch> self(this);
    QVariantList users;
    try {
        const QJsonValue reply = co_await m_service.searchUser(text);
        if (!self)
            co_return;
        users = usersOf(reply);
        // The reply names other people: only its size goes to the log.
        m_logger.debug(u"Search response: %1 users"_s.arg(users.size()));
    } catch (...) {
        if (!self)
            co_return;
        m_logger.handle(std::current_exception());
    }
    // After a failure `users` is still empty, so the page leaves the spinner for the no-users
    // state. An answer to generation 4 is dropped once an edit has made it 5.
    if (generation == m_generation)
        show(Answered, std::move(users));
}

void UserSearch::show(Phase phase, QVariantList users)
{
    // `shown` is derived from both phase and users, so it is read before either changes and
    // compared after both have.
    const Shown before = shown();
    const bool usersDiffer = users != m_users;
    m_users = std::move(users);
    if (usersDiffer)
        emit usersChanged();
    if (phase != m_phase) {
        m_phase = phase;
        emit phaseChanged();
    }
    if (shown() != before)
        emit shownChanged();
}

UserSearch::Shown UserSearch::shownFor(Phase phase, bool noUsers)
{
    switch (phase) {
    case Empty:
        return Nothing;
    case Searching:
        return Spinner;
    case Answered:
        return noUsers ? NoUsers : Users;
    }
    return Nothing;
}

void UserSearch::setPendingEdits(int count)
{
    m_pendingEdits = count;
    emit pendingEditsChanged();
}
