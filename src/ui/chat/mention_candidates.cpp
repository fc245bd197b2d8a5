/*
 * Keeps the users that can be mentioned and offers those whose username fits the word at the
 * cursor. A changed id list starts a load, whose answer replaces m_candidates and moves the status
 * to Loaded. After a failure, a newly typed "@" or a connected socket starts the load again.
 * suggestions and choose both find the word through wordStart, so the text replaced is the word
 * that was matched.
 */
#include "ui/chat/mention_candidates.h"

#include "cache/repository_manager.h"
#include "live/live_event_bus.h"
#include "live/sockets_service.h"
#include "shell/service_locator.h"

#include <QPointer>

namespace {

QCoro::Task<QList<UserData>> cachedUsers(QStringList ids)
{
    co_return co_await RepositoryManager::instance().user.getUsersByIds(std::move(ids));
}

std::unique_ptr<LiveEventSubscription> channelEvents(const QString &name)
{
    SocketsService *channel = ServiceLocator::instance().find<SocketsService>();
    return channel ? channel->on(name) : nullptr;
}

qsizetype wordStart(const QString &text, qsizetype end)
{
    qsizetype start = end;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    return start;
}

} // namespace

MentionCandidates::MentionCandidates(QObject *parent)
    : MentionCandidates(cachedUsers, channelEvents, parent)
{
}

MentionCandidates::MentionCandidates(Loader loader, Subscriber subscriber, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
    , m_connected(subscriber ? subscriber(QStringLiteral("connected_socket")) : nullptr)
{
    if (m_connected)
        connect(m_connected.get(), &LiveEventSubscription::received, this, &MentionCandidates::retry);
}

MentionCandidates::~MentionCandidates() = default;

void MentionCandidates::setCandidateIds(const QStringList &ids)
{
    // m_started lets the first list through even when it is empty and equal to m_ids, so that it
    // is still loaded.
    if (m_started && ids == m_ids)
        return;
    m_ids = ids;
    m_started = true;
    emit candidateIdsChanged();
    startLoading();
}

void MentionCandidates::startLoading()
{
    QCoro::connect(load(m_ids, ++m_generation), this, [] {});
}

QStringList MentionCandidates::usernames() const
{
    QStringList names;
    for (const Candidate &candidate : m_candidates)
        names << candidate.value(QStringLiteral("display")).toString();
    return names;
}

QCoro::Task<> MentionCandidates::load(QStringList ids, quint64 generation)
{
    QPointer<MentionCandidates> self(this);
    // The copy lives in the coroutine's frame, so the callable survives if this object is
    // destroyed during the wait.
    Loader loader = m_loader;
    try {
        const QList<UserData> users = co_await loader(std::move(ids));
        // An answer for an older request is dropped; the newest load alone fills the candidates.
        if (!self || generation != m_generation)
            co_return;
        m_candidates.clear();
        for (const UserData &user : users) {
            m_candidates << Candidate{{QStringLiteral("id"), user.id},
                                      {QStringLiteral("display"), user.username},
                                      {QStringLiteral("full_name"), user.name},
                                      {QStringLiteral("photo"), user.thumb}};
        }
        emit candidatesChanged();
        setStatus(Loaded);
    } catch (...) {
        if (self && generation == m_generation && m_status != Loaded)
            setStatus(Failed);
    }
}

void MentionCandidates::edited(const QString &text)
{
    // Counting shows a new sign without knowing the edit: from "hi" to "hi @" the count goes from
    // 0 to 1, while deleting one only lowers the stored count.
    const qsizetype signs = text.count(QLatin1Char('@'));
    const bool typedOne = signs > m_mentionSigns;
    m_mentionSigns = signs;
    if (typedOne)
        retry();
}

void MentionCandidates::retry()
{
    if (m_status != Failed)
        return;
    // Set before the load starts, since a load that ends at once would have its result overwritten
    // by Loading.
    setStatus(Loading);
    startLoading();
}

void MentionCandidates::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

QString MentionCandidates::wordAt(const QString &text, int cursor)
{
    const qsizetype end = std::clamp<qsizetype>(cursor, 0, text.size());
    // Only text before the cursor counts: in "hi @anna" with the cursor at 6, start is 3 and the
    // word is "@an".
    const qsizetype start = wordStart(text, end);
    return text.mid(start, end - start);
}

QList<MentionCandidates::Candidate> MentionCandidates::matching(const QList<Candidate> &candidates,
                                                                const QString &word)
{
    if (!word.contains(QLatin1Char('@')))
        return {};
    const QString query = QString(word).remove(QLatin1Char('@')).toLower();
    QList<Candidate> found;
    for (const Candidate &candidate : candidates) {
        const QString username = candidate.value(QStringLiteral("display")).toString().toLower();
        // For "@ann", "joanna" is kept and "ann" dropped, as nothing is left to complete. A lone
        // "@" gives an empty query, which every username contains.
        if (username.contains(query) && (query.isEmpty() || username != query))
            found << candidate;
    }
    return found;
}

QVariantList MentionCandidates::suggestions(const QString &text, int cursor) const
{
    QVariantList list;
    for (const Candidate &candidate : matching(m_candidates, wordAt(text, cursor)))
        list << candidate;
    return list;
}

QVariant MentionCandidates::choose(const QString &text, int cursor, const QString &username)
{
    const qsizetype end = std::clamp<qsizetype>(cursor, 0, text.size());
    const qsizetype start = wordStart(text, end);
    // With "hi @an", cursor 6 and "anna", the text becomes "hi @anna " and the cursor 9, just
    // after the added space.
    const QString inserted = QLatin1Char('@') + username + QLatin1Char(' ');
    return QVariantMap{{QStringLiteral("text"), text.left(start) + inserted + text.mid(end)},
                       {QStringLiteral("cursor"), static_cast<int>(start + inserted.size())}};
}
