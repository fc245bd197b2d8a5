/*
 * Runs the debounced search for users to invite and edits the shared list of invited users. Each
 * text change stops the timer and raises a serial number; the timer then starts a coroutine
 * carrying that number, and its reply is applied only if the number is still current. The panel
 * flags are derived from the text, the busy state, the results and the invited list, so
 * panelsChanged is emitted once those have settled.
 */
#include "ui/matches/create/partner_search.h"

#include "api/user_service.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "core/strict_json.h"
#include "models/shown_text.h"
#include "models/user.h"
#include "shell/service_locator.h"
#include "ui/components/view_log.h"

#include <QJsonArray>

#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

PartnerSearch::PartnerSearch(QObject *parent)
    : PartnerSearch(ServiceLocator::instance().get<MatchUsersCubit>(), parent)
{
}

PartnerSearch::PartnerSearch(MatchUsersCubit &invited, QObject *parent)
    : QObject(parent)
    , m_invited(&invited)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(pauseMs);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { QCoro::connect(search(m_serial, m_text), this, [] {}); });
    // showsInvited depends on the cubit's list, so a change made there by other code must also
    // refresh the panel flags.
    connect(&invited, &StateHolderBase::stateChanged, this, &PartnerSearch::panelsChanged);
}

PartnerSearch::~PartnerSearch()
{
    // The invited list is shared and outlives this object; without the reset the next form would
    // start with these users.
    if (m_invited)
        m_invited->restore();
}

bool PartnerSearch::showsResults() const
{
    return !m_text.isEmpty() && !m_searching && !m_results.isEmpty();
}

bool PartnerSearch::showsInvited() const
{
    return m_text.isEmpty() && m_invited && !m_invited->state().users.isEmpty();
}

void PartnerSearch::changeText(const QString &text)
{
    m_timer.stop();
    // Raising the number even for an unchanged text invalidates a search already under way: if
    // search 3 is running and the user types, its reply finds 4 and is dropped.
    ++m_serial;
    if (m_text != text) {
        m_text = text;
        emit textChanged();
    }
    if (text.isEmpty()) {
        setResults({});
        setSearching(false);
    } else {
        // Busy starts with the pause, not with the request, so old hits are hidden as soon as the
        // text changes.
        setSearching(true);
        m_timer.start();
    }
    emit panelsChanged();
}

void PartnerSearch::clearSearch()
{
    changeText(QString());
    emit fieldReset();
}

void PartnerSearch::select(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    // The hit is copied because clearSearch empties the results it comes from.
    const QVariantMap hit = m_results.at(index).toMap();
    const QString id = hit.value(u"_id"_s).toString();
    if (!m_invited)
        return;
    const QList<ChatUser> &invited = m_invited->state().users;
    const bool listed =
        std::any_of(invited.begin(), invited.end(), [&id](const ChatUser &user) { return user.id == id; });
    if (!listed)
        m_invited->addUser(hit);
    clearSearch();
}

void PartnerSearch::removeInvited(int index)
{
    if (m_invited)
        m_invited->deleteUser(index);
}

QCoro::Task<> PartnerSearch::search(int serial, QString text)
{
    QPointer<PartnerSearch> self(this);
    const UserService users;
    bool arrived = false;
    try {
        const QJsonValue reply = co_await users.searchUserToInvite(text);
        QVariantList hits;
        // A hit that cannot be parsed throws out of the loop, so no part of that reply is applied.
        for (const QJsonValue &hit : StrictJson::toArray(reply, u"search hits"_s))
            hits << ShownText::userFields(ChatUser::fromJson(hit).toJson().toVariantMap());
        // Tested before any member is used, since the object may have gone or the text changed
        // during the wait.
        if (!self || serial != m_serial)
            co_return;
        arrived = !hits.isEmpty();
        setResults(std::move(hits));
    } catch (...) {
        DebugOutput::write(uiLog(), u"Error searching user: "_s + describeError(std::current_exception()));
    }
    // The catch branch arrives here without having checked, so the test is needed again before the
    // busy state is ended.
    if (!self || serial != m_serial)
        co_return;
    setSearching(false);
    emit panelsChanged();
    if (arrived)
        emit resultsArrived();
}

void PartnerSearch::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}

void PartnerSearch::setResults(QVariantList results)
{
    if (m_results == results)
        return;
    m_results = std::move(results);
    emit resultsChanged();
}
