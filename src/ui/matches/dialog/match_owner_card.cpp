/*
 * Reads one user row through a replaceable reader function and publishes it to QML. The first
 * non-empty id starts the single read, whose outcome arrives as one changed() signal with the
 * status Loaded or Failed.
 */
#include "ui/matches/dialog/match_owner_card.h"

#include "cache/repository_manager.h"

#include <QPointer>

namespace {

QCoro::Task<UserData> cachedUser(QString id)
{
    co_return co_await RepositoryManager::instance().user.getUserById(id);
}

} // namespace

MatchOwnerCard::MatchOwnerCard(QObject *parent)
    : MatchOwnerCard(cachedUser, parent)
{
}

MatchOwnerCard::MatchOwnerCard(UserReader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{
}

void MatchOwnerCard::setOwnerId(const QString &id)
{
    if (!m_ownerId.isEmpty() || id.isEmpty())
        return;
    m_ownerId = id;
    emit ownerIdChanged();
    QCoro::connect(read(id), this, [] {});
}

QCoro::Task<> MatchOwnerCard::read(QString id)
{
    // The card can be destroyed while the read is suspended, so its members are touched after the
    // co_await only when this pointer still holds.
    QPointer<MatchOwnerCard> self(this);
    try {
        const UserData user = co_await m_reader(id);
        if (!self)
            co_return;
        m_user = user;
        m_status = Loaded;
    } catch (...) {
        if (!self)
            co_return;
        m_status = Failed;
    }
    emit changed();
}
